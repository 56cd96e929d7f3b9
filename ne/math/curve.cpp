#include "ne/math/curve.h"

#include "ne/core/ary.h"
#include "ne/math/bounds.h"
#include "ne/math/hermite.h"
#include "ne/math/scalar.h"

#include <algorithm>

namespace {

constexpr float s_flSegSampleStep = 0.1f;
constexpr float s_flThird = 0.33333334f;

// Lengths along segment i from its start to the samples at k / 10 of its
// duration, the keys seen through basis.
void BuildSegTable(const SCurveKey *aKey, int i, const SXform &basis, float *aLen /* [11] */)
{
    const SVec4 p0 = SXform::TransformPoint(aKey[i].pos, basis);
    const SVec4 p1 = SXform::TransformPoint(aKey[i + 1].pos, basis);
    const SVec4 m0 = SXform::TransformDir(aKey[i].tanOut, basis);
    const SVec4 m1 = SXform::TransformDir(aKey[i + 1].tanIn, basis);
    const float D = aKey[i + 1].time - aKey[i].time;
    SVec4 prev = p0;
    aLen[0] = 0.0f;
    for (int k = 1; k <= CCurve::s_cSegSample; ++k) {
        SVec4 cur;
        EvalCubicHermite(D, float(k) * s_flSegSampleStep * D, 1.0f, &p0, &m0, &p1, &m1, &cur, nullptr,
                         nullptr);
        aLen[k] = aLen[k - 1] + Length(cur - prev);
        prev = cur;
    }
}

// Into [0, 1]; an undefined fraction (0 / 0 over a segment without length)
// is the segment's start.
float FractionOrStart(float f)
{
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

} // namespace

void SCurveHeader::Init(SCurveHeader &header)
{
    header.kind = CURVEK_Unset;
    header.loop = 0;
    header.count = 0;
    header.keys = nullptr;
    header.dists = nullptr;
}

void CCurve::InitUnset()
{
    kind = CURVEK_Unset;
    loop = 0;
    count = 0;
    keys = nullptr;
    dists = nullptr;
    pBasis = nullptr;
    iTableSeg = -1;
    std::fill(aSegLen, aSegLen + s_cSegSample + 1, 0.0f);
    iSegCache = 0;
    basis = g_xformIdentity;
}

void CCurve::Reset()
{
    kind = CURVEK_Unset;
    count = 0;
    keys = nullptr;
    dists = nullptr;
    pBasis = nullptr;
    iTableSeg = -1;
    iSegCache = 0;
}

void CCurve::InitFrom(const SCurveHeader &header, const SXform *pBasisNew)
{
    kind = header.kind;
    loop = header.loop;
    count = header.count;
    keys = header.keys;
    dists = header.dists;
    basis = g_xformIdentity;
    pBasis = pBasisNew;
}

void CCurve::InitFields(uint8_t kindNew, uint8_t loopNew, int countNew, SCurveKey *keysNew, float *distsNew,
                        const SXform &basisCopy, const SXform *pBasisNew)
{
    kind = kindNew;
    loop = loopNew;
    count = countNew;
    keys = keysNew;
    dists = distsNew;
    basis = basisCopy;
    pBasis = pBasisNew;
}

void CCurve::ComputeDistances(uint8_t kindKeys, int countKeys, const SCurveKey *aKey, const SXform &basisKeys,
                              float *aDist)
{
    if (countKeys <= 0)
        return;
    aDist[0] = 0.0f;
    if (kindKeys != CURVEK_Linear) {
        float aLen[s_cSegSample + 1];
        for (int j = 0; j + 1 < countKeys; ++j) {
            BuildSegTable(aKey, j, basisKeys, aLen);
            aDist[j + 1] = aDist[j] + aLen[s_cSegSample];
        }
        return;
    }
    SVec4 prev = SXform::TransformPoint(aKey[0].pos, basisKeys);
    for (int i = 1; i < countKeys; ++i) {
        const SVec4 cur = SXform::TransformPoint(aKey[i].pos, basisKeys);
        aDist[i] = aDist[i - 1] + Length(cur - prev);
        prev = cur;
    }
}

void CCurve::SetKeys(const SCurveHeader &header, CAry<float> &aryDist, const SXform &basisNew)
{
    const int n = header.count > 0 ? header.count : 0;
    if (aryDist.m_c < n && aryDist.m_cAlloc < n)
        aryDist.SetCapacity(n);
    aryDist.m_c = n;
    ComputeDistances(header.kind, n, header.keys, basisNew, aryDist.m_pv);
    kind = header.kind;
    loop = header.loop;
    count = n;
    keys = header.keys;
    dists = aryDist.m_pv;
    basis = basisNew;
    pBasis = &basisNew;
}

void CCurve::SetKeyCapacity(CAry<SCurveKey> &aryKey, int n)
{
    aryKey.SetCapacity(n);
}

float CCurve::ClampTime(float t) const
{
    const float t0 = keys[0].time;
    const float tN = keys[count - 1].time;
    if (loop) {
        if (!(t >= t0) || t > tN) {
            const float range = tN - t0;
            // A curve without extent in time has one place to wrap to.
            return range > 0.0f ? t0 + FmodPositive(t - t0, range) : t0;
        }
        return t;
    }
    return t < t0 ? t0 : (t > tN ? tN : t);
}

float CCurve::ClampParam(float d) const
{
    const float L = dists[count - 1];
    if (loop) {
        if (!(d >= 0.0f) || d > L)
            return L > 0.0f ? FmodPositive(d, L) : 0.0f;
        return d;
    }
    return d < dists[0] ? dists[0] : (d > L ? L : d);
}

float CCurve::WrapParam(float d) const
{
    return ClampParam(d);
}

float CCurve::WrappedDelta(float d1, float d2) const
{
    const float delta = d2 - d1;
    if (!loop)
        return delta;
    const float L = dists[count - 1];
    if (delta > 0.5f * L)
        return delta - L;
    if (delta < -0.5f * L)
        return delta + L;
    return delta;
}

// The last key at or before x, walking from the cached segment, so lookups
// that move little along the curve cost a step or two.
template <class FnValue> int CCurve::SegmentSearch(float x, FnValue fnValue)
{
    if (count < 2)
        return 0;
    int i = iSegCache;
    // A cache left from other keys must not index outside these.
    if (i < 0)
        i = 0;
    else if (i > count - 2)
        i = count - 2;
    if (x > fnValue(i)) {
        while (i < count - 1 && x >= fnValue(i))
            ++i;
        --i;
    } else {
        while (i > 0 && !(x >= fnValue(i)))
            --i;
    }
    iSegCache = i;
    return i;
}

int CCurve::SegmentAtTime(float t, float *pOffset, float *pDuration)
{
    const int i = SegmentSearch(t, [this](int k) { return keys[k].time; });
    if (pOffset)
        *pOffset = t - keys[i].time;
    if (pDuration)
        *pDuration = count >= 2 ? keys[i + 1].time - keys[i].time : 0.0f;
    return i;
}

int CCurve::SegmentAtDistance(float d, float *pOffset, float *pLength)
{
    const int i = SegmentSearch(d, [this](int k) { return dists[k]; });
    if (pOffset)
        *pOffset = d - dists[i];
    if (pLength)
        *pLength = count >= 2 ? dists[i + 1] - dists[i] : 0.0f;
    return i;
}

void CCurve::EnsureSegTable(int i)
{
    if (iTableSeg == i)
        return;
    BuildSegTable(keys, i, basis, aSegLen);
    iTableSeg = i;
}

float CCurve::DistanceAtTime(float t)
{
    if (count < 2)
        return dists[0];
    t = ClampTime(t);
    const int i = SegmentSearch(t, [this](int k) { return keys[k].time; });
    const float t0 = keys[i].time;
    const float t1 = keys[i + 1].time;
    if (kind != CURVEK_Linear) {
        EnsureSegTable(i);
        const float u = (t - t0) * float(s_cSegSample) / (t1 - t0);
        const int k = u >= 0.0f ? (u < float(s_cSegSample - 1) ? int(u) : s_cSegSample - 1) : 0;
        const float f = u - float(k);
        return (1.0f - f) * aSegLen[k] + f * aSegLen[k + 1] + dists[i];
    }
    const float f = (t - t0) / (t1 - t0);
    return (1.0f - f) * dists[i] + f * dists[i + 1];
}

float CCurve::TimeAtDistance(float d)
{
    if (count < 2)
        return keys[0].time;
    d = WrapParam(d);
    const int i = SegmentSearch(d, [this](int k) { return dists[k]; });
    const float e = dists[i];
    float f;
    if (kind != CURVEK_Linear) {
        EnsureSegTable(i);
        int j = 1;
        while (d - e >= aSegLen[j] && j < s_cSegSample)
            ++j;
        const float step = (d - e - aSegLen[j - 1]) / (aSegLen[j] - aSegLen[j - 1]);
        f = FractionOrStart((step + float(j - 1)) * s_flSegSampleStep);
    } else {
        f = FractionOrStart((d - e) / (dists[i + 1] - e));
    }
    return (1.0f - f) * keys[i].time + f * keys[i + 1].time;
}

void CCurve::Evaluate(float t, SVec4 *pPos, SVec4 *pDir, SVec4 *pAcc)
{
    const SXform &B = BasisEval();
    if (count < 2) {
        // A single key: a point that does not move.
        if (pPos)
            *pPos = SXform::TransformPoint(keys[0].pos, B);
        if (pDir)
            *pDir = g_vecZero;
        if (pAcc && kind != CURVEK_Linear)
            *pAcc = g_vecZero;
        return;
    }
    t = ClampTime(t);
    const int i = SegmentSearch(t, [this](int k) { return keys[k].time; });
    const SCurveKey &k0 = keys[i];
    const SCurveKey &k1 = keys[i + 1];
    const float x = t - k0.time;
    const float D = k1.time - k0.time;
    if (kind != CURVEK_Linear) {
        SVec4 pos, vel, acc;
        EvalCubicHermite(D, x, 1.0f, &k0.pos, &k0.tanOut, &k1.pos, &k1.tanIn, pPos ? &pos : nullptr,
                         pDir ? &vel : nullptr, pAcc ? &acc : nullptr);
        if (pPos)
            *pPos = SXform::TransformPoint(pos, B);
        if (pDir)
            *pDir = DirOf(SXform::TransformDir(vel, B));
        if (pAcc)
            *pAcc = SXform::TransformDir(acc, B);
        return;
    }
    if (pPos)
        *pPos = SXform::TransformPoint(VecLerp(k0.pos, k1.pos, x / D), B);
    if (pDir)
        *pDir = DirOf(SXform::TransformDir(k1.pos - k0.pos, B));
}

void CCurve::Bounds(SAabb &box) const
{
    box = g_aabbEmpty;
    if (count <= 0)
        return;
    const SXform &B = BasisEval();
    if (kind == CURVEK_Linear) {
        for (int i = 0; i < count; ++i)
            SAabb::AddPoint(box, PosKey(i));
        return;
    }
    // The Bezier control points of each Hermite segment hold it in their hull.
    SVec4 p0 = PosKey(0);
    SAabb::AddPoint(box, p0);
    for (int i = 0; i + 1 < count; ++i) {
        const SVec4 p1 = PosKey(i + 1);
        const float c = (keys[i + 1].time - keys[i].time) * s_flThird;
        SAabb::AddPoint(box, p0 + SXform::TransformDir(keys[i].tanOut * c, B));
        SAabb::AddPoint(box, p1 - SXform::TransformDir(keys[i + 1].tanIn * c, B));
        SAabb::AddPoint(box, p1);
        p0 = p1;
    }
}

float CCurve::SearchStep() const
{
    constexpr float kStepOfRange = 0.1f;
    return (keys[count - 1].time - keys[0].time) * (kStepOfRange / float(count));
}
