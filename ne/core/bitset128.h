#pragma once

#include <bit>
#include <cstdint>

// A fixed 128-bit set: bit n is bit n % 64 of word n / 64. Constant sets are
// built before main and only read afterwards, so any thread may read them.
struct SBitSet128
{
    uint64_t aqw[2];

    constexpr bool FIsSet(int i) const { return i >= 0 && i < 128 && ((aqw[i >> 6] >> (i & 63)) & 1) != 0; }
    // Bits outside 0..127 are ignored.
    constexpr void Set(int i)
    {
        if (i >= 0 && i < 128)
            aqw[i >> 6] |= uint64_t(1) << (i & 63);
    }
    constexpr void Clear(int i)
    {
        if (i >= 0 && i < 128)
            aqw[i >> 6] &= ~(uint64_t(1) << (i & 63));
    }
    constexpr void Or(const SBitSet128 &other)
    {
        aqw[0] |= other.aqw[0];
        aqw[1] |= other.aqw[1];
    }
    constexpr int CBitSet() const { return std::popcount(aqw[0]) + std::popcount(aqw[1]); }

    friend constexpr bool operator==(const SBitSet128 &a, const SBitSet128 &b) = default;
};
