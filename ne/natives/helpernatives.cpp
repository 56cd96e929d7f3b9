// Numeric helpers for scripts: flag and tolerance tests, random draws, ramps, Hermite
// segments, damped springs and small split structs.

#include "ne/core/random.h"
#include "ne/math/angle.h"
#include "ne/math/hermite.h"
#include "ne/math/spring.h"
#include "ne/math/vec.h"
#include "ne/natives/nativebodies.h"
#include "ne/script/splicestruct.h"
#include "ne/script/variant.h"

#include <cmath>

namespace {

constexpr uint64_t khashLayoutLowBit = 0x831284154419BD31ull; // {int, int}
constexpr uint64_t khashLayoutYawLen = 0x116E4FAAE761E415ull; // {float, float, float}

} // namespace

bool NativeFlagsAll(const CGlobalNativeCtx *, int32_t grfsource, int32_t grfdesired)
{
    return (grfsource & grfdesired) == grfdesired;
}

bool NativeFlagsAny(const CGlobalNativeCtx *, int32_t grfsource, int32_t grfdesired)
{
    return (grfsource & grfdesired) != 0;
}

bool NativeIsNear(const CGlobalNativeCtx *, float g0, float g1, float gepsilon)
{
    return std::fabs(g0 - g1) < gepsilon;
}

bool NativeCheckLm(const CGlobalNativeCtx *, const SVec4 &lm, float gvalue)
{
    return lm.x <= gvalue && gvalue <= lm.y;
}

bool NativeIsVarVoid(const CGlobalNativeCtx *, const CVariant &var)
{
    return var.TypeCode() == 0;
}

float NativeDegFromRad(const CGlobalNativeCtx *, float rad)
{
    return rad * 57.295776f;
}

bool NativeProbability(const CGlobalNativeCtx *, float uprobability)
{
    return uprobability > RandomFloat01();
}

bool NativeRandomBool(const CGlobalNativeCtx *)
{
    return (IsaacGlobal().NextU32() & 1u) != 0;
}

float RandomFloat01(const CGlobalNativeCtx *)
{
    return RandomFloat01();
}

void NativeClqFit(const CGlobalNativeCtx *, SVec4 *presult, float g0, float gEnd, float u, float gu)
{
    float a[4];
    RampCoefficients(a, g0, gEnd, u, gu);
    *presult = SVec4{a[0], a[1], a[2], a[3]};
}

float NativeHermiteScalar(const CGlobalNativeCtx *, float dtseg, float tseg, float svt, float g0, float gSlope0,
                          float gEnd, float gslope1)
{
    return EvalCubicHermiteScalar(dtseg, tseg, svt, g0, gSlope0, gEnd, gslope1, nullptr, nullptr);
}

float NativeSpringStepScalar(const CGlobalNativeCtx *, float gomega, float gzeta, float dt, float g, float dg,
                             float gtarget, float dgtarget)
{
    float gOut = 0.0f, dgOut = 0.0f;
    StepSpring(SSpringParams{gomega, gzeta}, dt, g, dg, gtarget, dgtarget, gOut, dgOut);
    return dgOut;
}

void NativeSpringStepVector(const CGlobalNativeCtx *, SVec4 *presult, float gomega, float gzeta, float dt,
                            const SVec4 &vec, const SVec4 &dvec, const SVec4 &vectarget, const SVec4 &dvectarget)
{
    SVec4 vecOut{};
    SVec4 dvecOut{};
    StepSpringVec(SSpringParams{gomega, gzeta}, dt, vec, dvec, vectarget, dvectarget, vecOut, dvecOut);
    *presult = dvecOut;
}

float NativeSpringAngle(const CGlobalNativeCtx *, float radcur, float swcur, float radtarget, float dt,
                        const SApproachParams &smpa)
{
    return SpringApproachAngleClamped(radcur, swcur, radtarget, dt, smpa, nullptr);
}

void NativeMathNoop(const CGlobalNativeCtx *)
{
}

CSpliceStruct *NativeLowBitSplit(const CGlobalNativeCtx *, int32_t nvalue)
{
    const int32_t nLow = int32_t(uint32_t(nvalue) & (0u - uint32_t(nvalue)));
    const int32_t nRest = nvalue & ~nLow;
    const void *const apv[] = {&nRest, &nLow};
    return CSpliceStruct::PNew(PSpliceStructDescFromHash(khashLayoutLowBit), apv);
}

CSpliceStruct *NativeYawLenStruct(const CGlobalNativeCtx *, const SVec4 &vec)
{
    float yaw = 0.0f, len = 0.0f, z = 0.0f;
    YawLenFromVec(vec, &yaw, &len, &z);
    const void *const apv[] = {&yaw, &len, &z};
    return CSpliceStruct::PNew(PSpliceStructDescFromHash(khashLayoutYawLen), apv);
}
