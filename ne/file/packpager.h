#pragma once

#include "ne/core/ary.h"
#include "ne/core/slotheap.h"

#include <cstdint>

// The pack pager: merges the pack requests of the game into one set of
// wanted packs and turns it into pack tickets. One global object; main thread.
class CPackPager
{
public:
    CPackPager();
    CPackPager(const CPackPager &) = delete;
    CPackPager &operator=(const CPackPager &) = delete;

    // Forgets the packs whose load failed, so they are wanted again; done on
    // world changes.
    void FlushDeferred();
    // Remembers a pack whose load failed; it is not wanted again until the
    // next flush.
    void AddFailed(uint64_t hashPack);

    uint8_t m_fDirty = 0;           // a pass is due
    uint8_t m_fForce = 0;           // a pass is due because a mask changed
    CAry<uint64_t> m_aryhashFailed; // pack name hashes, each once
    CSlotHeap m_slotheapPage;       // "CPackPager::m_slotheapPage"
};

extern CPackPager g_packpager;
