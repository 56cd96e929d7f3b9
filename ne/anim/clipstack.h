#pragma once

#include "ne/anim/animset.h"

#include <cstdint>

class CPack;

// One clip on an animation set's stack, a record of the pool "CAnimSet::CClipStack". So far
// what packs need of it: a fading clip's record is registered with the pack that owns its
// animation set, so that the pack can release it when it unloads. Main thread.
class CAnimSet::CClipStack
{
public:
    CAnimSet *m_panimset = nullptr;
    CPack *m_ppack = nullptr; // the pack it is registered with; null when none
    int16_t m_inodePack = -1; // its node in that pack's clip-stack list; -1 when none
};

// A new record of the set; null when the pool is out.
CAnimSet::CClipStack *PClipStackNew(CAnimSet *panimset);
// The record's index in its pool, and back: -1 for null, null for an index naming no record.
int32_t IClipStackOf(const CAnimSet::CClipStack *pcs);
CAnimSet::CClipStack *PClipStackFromIndex(int32_t iclipstack);
// Releases the record; one still registered with a pack leaves that pack's list first.
void ReleaseClipStack(CAnimSet *panimset, CAnimSet::CClipStack *pcs);
