#pragma once

#include <atomic>
#include <cstdint>

// One of the frame's shared pools that draw lists reserve blocks in: a use counter advanced
// atomically by the adding threads and a capacity. A counter past the capacity means blocks were
// dropped this frame. Reset by the render context at the start of every frame.
struct SDrawPool
{
    // The first index of n reserved, or -1 when they do not fit (the counter still moves, so
    // the overflow shows).
    int32_t IReserve(int32_t n);
    bool FOverflowed() const { return m_cUsed.load(std::memory_order_relaxed) > m_cCapacity; }
    void Reset() { m_cUsed.store(0, std::memory_order_relaxed); }

    std::atomic<int32_t> m_cUsed{0};
    int32_t m_cCapacity = 0;
};

// Pool indices are 16-bit in sort keys and packets, ends included.
constexpr int32_t kcDrawPoolMax = 65535;

extern SDrawPool g_drawItemPool;
extern SDrawPool g_drawPacketPool;
