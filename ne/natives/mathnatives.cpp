// Elementary functions, clamps, interpolation, distances and random numbers for scripts.

#include "ne/anim/scripterror.h"
#include "ne/core/random.h"
#include "ne/math/bounds.h"
#include "ne/math/hermite.h"
#include "ne/math/scalar.h"
#include "ne/math/segment.h"
#include "ne/math/spring.h"
#include "ne/math/vec.h"
#include "ne/math/xform.h"
#include "ne/natives/nativebodies.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int32_t kScriptErrorRandArgs = 2;
constexpr float kgDofEpsilon = 1e-4f; // below this an f-stop or radius converts to 0
constexpr uint64_t kHashLayoutCircleHit = 0x8043A7044AA6014C; // bool hit, first and last fraction

} // namespace

float NativeAbs(const CGlobalNativeCtx *, float gvalue)
{
    return std::fabs(gvalue);
}

float NativeSign(const CGlobalNativeCtx *, float g)
{
    return g >= 0.0f ? 1.0f : -1.0f; // -0.0 gives 1, NaN -1
}

float NativeSquare(const CGlobalNativeCtx *, float g)
{
    return g * g;
}

float NativeSqrt(const CGlobalNativeCtx *, float g)
{
    return std::sqrt(g);
}

float NativePow(const CGlobalNativeCtx *, float gbase, float gexp)
{
    return std::pow(gbase, gexp);
}

float NativeSin(const CGlobalNativeCtx *, float g)
{
    return std::sin(g);
}

float NativeCos(const CGlobalNativeCtx *, float g)
{
    return std::cos(g);
}

float NativeTan(const CGlobalNativeCtx *, float g)
{
    return std::tan(g);
}

float NativeModPositive(const CGlobalNativeCtx *, float gvalue, float gdivisor)
{
    return FmodPositive(gvalue, gdivisor);
}

float NativeClamp(const CGlobalNativeCtx *, float gvalue, float gmin, float gmax)
{
    if (gvalue >= gmin)
        return gvalue < gmax ? gvalue : gmax;
    return gmin; // below gmin, or NaN
}

float NativeInterp(const CGlobalNativeCtx *, float u, float a, float b)
{
    return a + (b - a) * u;
}

float NativeLerp(const CGlobalNativeCtx *, float a, float b, float u)
{
    return a + (b - a) * u;
}

float NativeRandInRange(const CGlobalNativeCtx *, float gmin, float gmax)
{
    if (gmin > gmax) {
        RaiseScriptError(kScriptErrorRandArgs);
        return 0.0f;
    }
    return RandFloatRange(gmin, gmax);
}

float NativeRandInLm(const CGlobalNativeCtx *, const SVec4 &lm)
{
    if (lm.y < lm.x) {
        RaiseScriptError(kScriptErrorRandArgs);
        return 0.0f;
    }
    return RandFloatRange(lm.x, lm.y);
}

float NativeDot(const CGlobalNativeCtx *, const SVec4 &vec1, const SVec4 &vec2)
{
    return Dot3(vec1, vec2);
}

float NativeDistSquared(const CGlobalNativeCtx *, const SVec4 &pos1, const SVec4 &pos2)
{
    return LengthSq(SVec4{pos1.x - pos2.x, pos1.y - pos2.y, pos1.z - pos2.z, 0.0f});
}

float NativeDistSquaredXY(const CGlobalNativeCtx *, const SVec4 &pos1, const SVec4 &pos2)
{
    return LengthSqXY(SVec4{pos1.x - pos2.x, pos1.y - pos2.y, 0.0f, 0.0f});
}

float NativeLog(const CGlobalNativeCtx *, float g)
{
    return std::log(g);
}

float NativeClampToRange(const CGlobalNativeCtx *, const SVec4 &lm, float gvalue)
{
    return ClampToRange(SRange{lm.x, lm.y}, gvalue);
}

float NativeClampAbs(const CGlobalNativeCtx *, float g, float gabslimit)
{
    return ClampAbs(g, gabslimit);
}

float NativeLerpRange(const CGlobalNativeCtx *, const SVec4 &lm, float u)
{
    return lm.x + (lm.y - lm.x) * u;
}

float NativeMap(const CGlobalNativeCtx *, const SRemap &mr, float g)
{
    return RemapClamped(mr, g);
}

float NativeMapAbs(const CGlobalNativeCtx *, const SRemap &mr, float g)
{
    return RemapClampedOdd(mr, g);
}

float NativeMapSmooth(const CGlobalNativeCtx *, const SRemap &mr, float g)
{
    return SmoothStepRemap(mr, g);
}

float NativeMapSmoothAbs(const CGlobalNativeCtx *, const SRemap &mr, float g)
{
    return SmoothStepRemapOdd(mr, g);
}

float NativeRandJitter(const CGlobalNativeCtx *, float gmidpoint, float gvariation, float usharpness)
{
    return RandJitter(gmidpoint, gvariation, usharpness);
}

float NativeRandGaussian(const CGlobalNativeCtx *, float gmean, float gstddev)
{
    if (gstddev < 0.0f) {
        RaiseScriptError(kScriptErrorRandArgs);
        return 0.0f;
    }
    return gmean + gstddev * RandGaussian(IsaacGlobal());
}

int32_t NativeRandWeightedIndex(const CGlobalNativeCtx *, const SListView<float> *plgweight)
{
    const SListView<float> &lgweight = *plgweight;
    float gTotal = 0.0f;
    for (int32_t i = 0; i < lgweight.m_c; ++i)
        gTotal += lgweight.m_a[i];
    if (!(gTotal > 0.0f))
        return -1;
    const float c = RandFloatRange(0.0f, gTotal);
    float gSum = 0.0f;
    for (int32_t i = 0; i < lgweight.m_c; ++i) {
        gSum += lgweight.m_a[i];
        if (lgweight.m_a[i] > 0.0f && gSum >= c)
            return i;
    }
    return -1;
}

float NativeSmoothApproach(const CGlobalNativeCtx *, float gcur, float gtarget, float dt, const SApproachParams &smp)
{
    return SpringApproach(gcur, gtarget, dt, smp, nullptr);
}

float NativeSmoothApproachAccel(const CGlobalNativeCtx *, float gcur, float dgcur, float gtarget, float dt,
                                const SApproachParams &smpa)
{
    return SpringApproachClamped(gcur, dgcur, gtarget, dt, smpa, nullptr);
}

float NativeSpringStep(const CGlobalNativeCtx *, float gomega, float gzeta, float dt, float g, float dg,
                       float gtarget, float dgtarget)
{
    float gOut = 0.0f, dgOut = 0.0f;
    SpringDamperStep(SSpringParams{gomega, gzeta}, dt, g, dg, gtarget, dgtarget, gOut, dgOut);
    return gOut;
}

float NativeEvalHermite(const CGlobalNativeCtx *, float dtseg, float tseg, float svt, float g0, float gslope0,
                        float g1, float gslope1)
{
    return EvalCubicHermiteScalar(dtseg, tseg, svt, g0, gslope0, g1, gslope1, nullptr, nullptr);
}

float NativeEvalKeys(const CGlobalNativeCtx *, const SListView<float> *plgdomain, const SListView<float> *plgrange,
                     float g)
{
    const SListView<float> &lgdomain = *plgdomain, &lgrange = *plgrange;
    const int n = std::min(lgdomain.m_c, lgrange.m_c);
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return lgrange.m_a[0];
    float f = 0.0f;
    const void *pEntry = nullptr;
    LookupPiecewiseLinear(sizeof(float), n, lgdomain.m_a, g, f, pEntry);
    const int i = std::clamp(int(static_cast<const float *>(pEntry) - lgdomain.m_a), 0, n - 2);
    f = std::clamp(f, 0.0f, 1.0f);
    return lgrange.m_a[i] + (lgrange.m_a[i + 1] - lgrange.m_a[i]) * f;
}

float NativeEvalQuadratic(const CGlobalNativeCtx *, const SVec4 &clq, float gvalue)
{
    return clq.x + clq.y * gvalue + clq.z * gvalue * gvalue;
}

float NativeEvalQuadraticClamped(const CGlobalNativeCtx *pctx, const SVec4 &clq, const SVec4 &lm, float gvalue)
{
    return std::max(std::min(NativeEvalQuadratic(pctx, clq, gvalue), lm.y), lm.x);
}

CSpliceList *NativeSolveQuadratic(const CGlobalNativeCtx *, const SVec4 &clq, float g)
{
    float aRoot[2];
    const int cRoot = SolveQuadratic(clq.z, clq.y, clq.x - g, aRoot);
    return PNativeListNew(kVarkFloat, cRoot, aRoot);
}

float NativeMatrixDistance(const CGlobalNativeCtx *, const SXform &mat1, const SXform &mat2)
{
    float gSum = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const SVec4 d = {mat1.row[i].x - mat2.row[i].x, mat1.row[i].y - mat2.row[i].y,
                         mat1.row[i].z - mat2.row[i].z, mat1.row[i].w - mat2.row[i].w};
        gSum += d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
    }
    return gSum < g_flSmallestNormal ? 0.0f : std::sqrt(gSum);
}

void NativeSegmentSphereHit(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &pos0, const SVec4 &pos1,
                            const SVec4 &possphere, float sradius)
{
    SSphere sphere;
    static_cast<SVec4 &>(sphere) = {possphere.x, possphere.y, possphere.z, sradius};
    float aU[2];
    if (SegmentSphereHit(pos0, pos1, sphere, aU))
        *presult = {aU[0], aU[1], 0.0f, 0.0f};
    else
        *presult = {FLT_MAX, FLT_MAX, 0.0f, 0.0f};
}

CSpliceStruct *NativeMovingCircleHit(const CGlobalNativeCtx *, const SVec4 &poscircle0, const SVec4 &poscircle1,
                                     float sradius0, float sradius1, const SVec4 &pos0, const SVec4 &pos1)
{
    float aU[2];
    const uint8_t fHit = MovingSpheresIntersect(poscircle0, poscircle1, VecSplat(sradius0), VecSplat(sradius1),
                                                pos0, pos1, aU)
                             ? 1
                             : 0;
    // Without contact there is no interval: the routine's separation is not a fraction.
    if (!fHit)
        aU[0] = aU[1] = 0.0f;
    const void *const apvField[] = {&fHit, &aU[0], &aU[1]};
    return CSpliceStruct::PNew(PSpliceStructDescFromHash(kHashLayoutCircleHit), apvField);
}

void NativeHsvFromRgb(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &vecrgb)
{
    HsvFromRgb(*presult, vecrgb);
}

float NativeDofRadiusFromFStop(const CGlobalNativeCtx *, float gdoffstop)
{
    return std::fabs(gdoffstop) < kgDofEpsilon ? 0.0f : 0.5f / gdoffstop;
}

float NativeDofFStopFromRadius(const CGlobalNativeCtx *, float gdofradius)
{
    return std::fabs(gdofradius) < kgDofEpsilon ? 0.0f : 0.5f / gdofradius;
}
