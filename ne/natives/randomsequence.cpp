#include "ne/natives/randomsequence.h"

#include "ne/core/slotheap.h"
#include "ne/natives/nativeblock.h"
#include "ne/natives/nativebodies.h"
#include "ne/natives/slotheaps.h"

#include <cmath>

void *CRandomNumberSequence::operator new(size_t cb) noexcept
{
    if (cb > g_slotheapRandomNumberSequence.m_cbStride)
        return nullptr;
    return g_slotheapRandomNumberSequence.PvAlloc();
}

void CRandomNumberSequence::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapRandomNumberSequence.Free(pv);
}

float CRandomNumberSequence::URand()
{
    return Fraction01(m_rand.NextU32());
}

float CRandomNumberSequence::GRandInRange(float glow, float ghigh)
{
    const uint32_t u = m_rand.NextU32();
    if (!(glow != ghigh) || std::isnan(glow) || std::isnan(ghigh))
        return glow;
    const float d = (ghigh - glow) * (float(u) * 2.3283064e-10f) + glow;
    return d >= ghigh ? std::nextafter(ghigh, glow) : d;
}

int32_t CRandomNumberSequence::NRandInRange(int32_t nlow, int32_t nhigh)
{
    const uint32_t u = m_rand.NextU32();
    const uint32_t cValue = uint32_t(nhigh) - uint32_t(nlow) + 1u;
    return int32_t(uint32_t(nlow) + (cValue == 0 ? u : u % cValue));
}

CRandomNumberSequence *NativeRandomSequenceNew(const CGlobalNativeCtx *)
{
    return new CRandomNumberSequence;
}

// The member natives. RESET (nseed: int = 0): the seed at 0.
void RandomSequenceResetNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    if (!(grfSupplied & 1u))
        NativeBlock::Put<int32_t>(pb, 0);
    static_cast<CRandomNumberSequence *>(pbasic)->Reset(NativeBlock::Val<int32_t>(pb));
}

// U_RAND -> float: the result at 0.
void RandomSequenceURandNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    NativeBlock::Put<float>(static_cast<uint8_t *>(pvArgs), static_cast<CRandomNumberSequence *>(pbasic)->URand());
}

// G_RAND_IN_RANGE (glow: float, ghigh: float) -> float: the result at 0, the bounds at 4 and 8.
void RandomSequenceGRandInRangeNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    NativeBlock::Put<float>(pb, static_cast<CRandomNumberSequence *>(pbasic)->GRandInRange(
                                    NativeBlock::Val<float>(pb + 4), NativeBlock::Val<float>(pb + 8)));
}

// N_RAND_IN_RANGE (nlow: int, nhigh: int) -> int: the result at 0, the bounds at 4 and 8.
void RandomSequenceNRandInRangeNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    NativeBlock::Put<int32_t>(pb, static_cast<CRandomNumberSequence *>(pbasic)->NRandInRange(
                                      NativeBlock::Val<int32_t>(pb + 4), NativeBlock::Val<int32_t>(pb + 8)));
}
