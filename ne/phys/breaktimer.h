#pragma once

#include "ne/core/slotheap.h"
#include "ne/script/basic.h"
#include "ne/world/worldtimer.h"

#include <cstddef>
#include <cstdint>

// A break timer that holds its object weakly and lives in a slot heap of its own.
template <CSlotHeap &heap> class TBreakObjectTimer : public SWorldTimer
{
public:
    static void *operator new(size_t cb) noexcept
    {
        (void)cb;
        return heap.PvAlloc();
    }
    static void operator delete(void *pv)
    {
        if (pv)
            heap.Free(pv);
    }
    ~TBreakObjectTimer() override { DropObjectRef(&m_pso); }

    CBasic *m_pso = nullptr; // weak
};

// The game-clock tick delay seconds from now: trunc(now + delay x 1440 + 0.5), clamped to the
// 32-bit range (an infinite delay gives the largest tick).
int32_t TickBreakDue(float dtDelay);
