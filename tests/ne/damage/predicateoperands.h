#pragma once

#include <cstdint>
#include <cstring>

// Second operands of predicate nodes as content encodes them.

// Two float bounds [low, high): low in the low half.
inline uint64_t Bounds(float rLow, float rHigh)
{
    uint32_t uLow, uHigh;
    std::memcpy(&uLow, &rLow, 4);
    std::memcpy(&uHigh, &rHigh, 4);
    return uint64_t(uLow) | (uint64_t(uHigh) << 32);
}

// Two int32 halves: the first in the low half.
inline uint64_t Halves(int32_t nFirst, int32_t nSecond)
{
    return uint64_t(uint32_t(nFirst)) | (uint64_t(uint32_t(nSecond)) << 32);
}
