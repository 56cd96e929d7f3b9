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
