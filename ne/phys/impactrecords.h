#pragma once

#include "ne/core/ary.h"
#include "ne/core/slotheap.h"

#include <cstdint>

// The world's physics-side managers that live as members of the world object and are emptied
// when a world unloads. Main thread.

// The impact records of the last contacts, 96 bytes each, from the heap "ImpactRecords".
class CImpactRecordManager
{
public:
    static constexpr int s_cbRecord = 96;

    CImpactRecordManager();
    CImpactRecordManager(const CImpactRecordManager &) = delete;
    CImpactRecordManager &operator=(const CImpactRecordManager &) = delete;

    // A zeroed record kept until the next Clear; null when the heap cannot grow.
    void *PvAddRecord();
    // The frame's step after the physics solve.
    void Update() { ++m_cUpdate; }
    // Frees every record.
    void Clear();

    CSlotHeap m_slotheap;
    CAry<void *> m_apvRecord{MEMK_Phys};
    int32_t m_cUpdate = 0;
};

// Shockwaves waiting for their time on the game clock: each is applied once when its time has
// come.
class CShockwaveManager
{
public:
    using PfnApply = void (*)(void *pvArg);

    void Add(int32_t tickDue, PfnApply pfnApply, void *pvArg);
    // Applies, in the order they were added, the shockwaves due by the game clock now.
    void Update();
    // Drops every waiting shockwave unapplied.
    void ClearAll() { m_ashock.m_c = 0; }

    struct SShockwave
    {
        int32_t tickDue;
        PfnApply pfnApply;
        void *pvArg;
    };
    CAry<SShockwave> m_ashock{MEMK_Phys};
};
