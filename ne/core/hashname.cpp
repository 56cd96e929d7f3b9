#include "ne/core/hashname.h"

#include <cstring>

namespace {

constexpr int64_t kHashNameNil = -1;
constexpr uint64_t kHashNameMul = 101;
constexpr uint64_t kHashNameMul4 = kHashNameMul * kHashNameMul * kHashNameMul * kHashNameMul;
constexpr uint32_t kFnv1OffsetBasis = 0x811c9dc5u;
constexpr uint32_t kFnv1Prime = 16777619u;
constexpr uint32_t kHashBytesMul = 997;

// Only A to Z fold; bytes at or above 0x80 enter unchanged. Branch-free:
// names mix cases unpredictably.
uint64_t BLowerAscii(uint8_t b)
{
    return b + (static_cast<uint64_t>(static_cast<uint8_t>(b - 'A') < 26) << 5);
}

} // namespace

int64_t HashName(const char *pszName)
{
    if (!pszName)
        return kHashNameNil;
    const auto *pb = reinterpret_cast<const uint8_t *>(pszName);
    if (BLowerAscii(pb[0]) == 'n' && BLowerAscii(pb[1]) == 'i' && BLowerAscii(pb[2]) == 'l' && pb[3] == 0)
        return kHashNameNil;

    // Four bytes per step: the same sum modulo 2^64, but only one multiply
    // per step on the chain through h.
    const size_t cb = std::strlen(pszName);
    uint64_t h = 0;
    size_t ib = 0;
    for (; ib + 4 <= cb; ib += 4) {
        const uint64_t hQuad =
            ((BLowerAscii(pb[ib]) * kHashNameMul + BLowerAscii(pb[ib + 1])) * kHashNameMul +
             BLowerAscii(pb[ib + 2])) *
                kHashNameMul +
            BLowerAscii(pb[ib + 3]);
        h = h * kHashNameMul4 + hQuad;
    }
    for (; ib < cb; ++ib)
        h = h * kHashNameMul + BLowerAscii(pb[ib]);
    return static_cast<int64_t>(h);
}

uint32_t SoundIdFromName(const char *pszName)
{
    uint32_t h = kFnv1OffsetBasis;
    if (!pszName)
        return h;
    for (const auto *pb = reinterpret_cast<const uint8_t *>(pszName); *pb; ++pb) {
        h *= kFnv1Prime;
        h ^= static_cast<uint32_t>(BLowerAscii(*pb));
    }
    return h;
}

uint32_t HashBytes997(uint32_t cb, const void *pv, uint32_t seed)
{
    uint32_t h = seed;
    if (!pv)
        return h;
    const auto *pb = static_cast<const uint8_t *>(pv);
    for (uint32_t ib = 0; ib < cb; ++ib)
        h = h * kHashBytesMul + pb[ib];
    return h;
}
