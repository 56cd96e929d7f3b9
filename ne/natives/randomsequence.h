#pragma once

#include "ne/core/random.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t kcidRandomNumberSequence = 521;

// A private, seedable random generator for scripts: a repeatable sequence that leaves the
// engine's other generators alone. Counted; records from the slot heap
// "CRandomNumberSequence". Main thread.
class CRandomNumberSequence final : public CBasic
{
public:
    CRandomNumberSequence() : m_rand(0) {}
    QM_CLASS_IDENTITY(kcidRandomNumberSequence)

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    void Reset(int32_t nseed) { m_rand.Seed(uint32_t(nseed)); }
    // [0, 1).
    float URand();
    // [low, high) for low < high; low when they are equal (or either is NaN). Draws once
    // in every case.
    float GRandInRange(float glow, float ghigh);
    // low + (u mod (high - low + 1)) in unsigned arithmetic; the whole 32-bit span (a
    // modulus of 0) gives u itself.
    int32_t NRandInRange(int32_t nlow, int32_t nhigh);

    CRand m_rand;
};
