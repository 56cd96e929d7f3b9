#pragma once

#include "ne/core/bitset.h"
#include "ne/object/socomponent.h"

#include <cstdint>

struct STraversalDef;

// The traversal record of a solid object: its traversal edges taken from the definition, an
// enable byte and one flag word per traversal entry. So far its binding, presence and the
// entries' flags.
class CTraversal : public CSoComponentOf<STraversalDef>
{
public:
    using CSoComponentOf::CSoComponentOf;

    // Flagged entries are out of use (their object group is removed); clearing the flags makes
    // them active again. Every entry starts active.
    void SetEntriesFlagged(int iBegin, int iEnd, bool fFlagged) { m_entriesFlagged.AssignRangeGrowing(iBegin, iEnd, fFlagged); }
    bool FIsEntryActive(int iEntry) const { return !m_entriesFlagged.FIsSetChecked(iEntry); }

    uint8_t m_bEnable = 1; // 0: the object's traversal is off
    CBitSet m_entriesFlagged;
};
