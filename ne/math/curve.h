#pragma once

#include "ne/math/vec.h"
#include "ne/math/xform.h"

#include <cstdint>

template <class T> class CAry;
struct SAabb;
struct SSphere;

// Key-framed curves: linear chords or cubic Hermite segments through keys.
// Key data is local; every result is in the frame of the basis transform
// the curve points to. Distances are measured after the basis transform.

enum curvek : uint8_t
{
    CURVEK_Linear = 0,
    CURVEK_Hermite = 1,
    CURVEK_Unset = 255,
};

// One key. Tangents are rates of change of position per unit of key time.
struct alignas(16) SCurveKey
{
    SVec4 pos;    // w ignored, taken as 1
    SVec4 tanIn;  // arriving; w ignored, taken as 0
    SVec4 tanOut; // leaving
    float time;   // increasing along the array
};
static_assert(sizeof(SCurveKey) == 64);

// The curve definition as loaded with its owner's data.
struct SCurveHeader
{
    uint8_t kind; // curvek
    uint8_t loop; // closed: parameters wrap
    int count;
    SCurveKey *keys;
    float *dists; // [count] cumulative distance

    static void Init(SCurveHeader &header);
};

// Which part of an offset counts as distance in the curve queries; a null
// projection uses offsets as they are.
struct SCurveProjection
{
    enum
    {
        kModeRemoveAxis = 1, // measured in the plane perpendicular to axis
        kModeAlongAxis = 2,  // only the component along axis
        kModeZero = 3,       // every offset is zero
    };
    SVec4 axis; // unit length, w ignored
    int mode;
};

// A curve does not own its keys or distances. Lookups fill the caches
// lazily, so one curve is used from one thread at a time; an owner that
// rebinds a curve to other keys resets it first.
class CCurve
{
public:
    static constexpr int s_cSegSample = 10;

    uint8_t kind; // curvek
    uint8_t loop;
    int count;
    SCurveKey *keys;
    float *dists;
    const SXform *pBasis; // applied on every evaluation
    int iTableSeg;        // segment of aSegLen, -1 for none
    float aSegLen[s_cSegSample + 1];
    int iSegCache; // last segment found by time or by distance
    SXform basis;  // copy the distances were built with

    // Construction and reset.
    void InitUnset();
    // Unsets the curve; loop, aSegLen and basis stay.
    void Reset();
    bool FIsSet() const { return kind != CURVEK_Unset; }
    void InitFrom(const SCurveHeader &header, const SXform *pBasisNew);
    void InitFields(uint8_t kindNew, uint8_t loopNew, int countNew, SCurveKey *keysNew, float *distsNew,
                    const SXform &basisCopy, const SXform *pBasisNew);
    // Builds the distances into aryDist (grown to the key count) and binds
    // the curve to the header's keys and to basisNew, which must outlive it.
    void SetKeys(const SCurveHeader &header, CAry<float> &aryDist, const SXform &basisNew);
    static void ComputeDistances(uint8_t kindKeys, int countKeys, const SCurveKey *aKey,
                                 const SXform &basisKeys, float *aDist);
    // A buffer of exactly n keys holding the current ones.
    static void SetKeyCapacity(CAry<SCurveKey> &aryKey, int n);

    // Parameters: times in key-time units, distances in world units.
    float ClampTime(float t) const;
    float ClampParam(float d) const;
    float WrapParam(float d) const;
    // d2 - d1, the shorter way round on a looping curve.
    float WrappedDelta(float d1, float d2) const;
    int SegmentAtTime(float t, float *pOffset, float *pDuration);
    int SegmentAtDistance(float d, float *pOffset, float *pLength);
    float DistanceAtTime(float t);
    float TimeAtDistance(float d);
    // Position, unit direction (zero where the curve does not move) and
    // second derivative; null outputs skipped.
    void Evaluate(float t, SVec4 *pPos, SVec4 *pDir, SVec4 *pAcc);
    void Bounds(SAabb &box) const;

    // Queries. Every output may be null.
    void ClosestPointCoarse(const SVec4 &q, const SCurveProjection *pProj, SVec4 *pPos, SVec4 *pDir,
                            float *pTime, float *pDist);
    void ClosestPointFrom(const SVec4 &q, float tStart, const SCurveProjection *pProj, SVec4 *pPos,
                          SVec4 *pDir, float *pTime, float *pDist);
    void ClosestPointLinear(const SVec4 &q, float tStart, const SCurveProjection *pProj, SVec4 *pPos,
                            SVec4 *pDir, float *pTime, float *pDist);
    void EvalAtDistance(const SVec4 &q, float dStart, const SCurveProjection *pProj, SVec4 *pPos, SVec4 *pDir,
                        float *pTime, float *pDist);
    void NearestApproachToSegment(const SVec4 &a, const SVec4 &b, SVec4 *pPos, float *pTime, float *pDist);
    void ClosestPointInTimeRangeXY(const SVec4 &q, float t1, float t2, SVec4 *pPos, SVec4 *pDir, float *pTime,
                                   float *pDist);
    void LastPointInSphere(const SSphere &sphere, SVec4 *pPos, float *pTime, float *pDist);
    void AdvanceByDistance(float tStart, float d, SVec4 *pPos, SVec4 *pDir, float *pTime, float *pDist);

    // Key position i in the basis frame.
    SVec4 PosKey(int i) const { return SXform::TransformPoint(keys[i].pos, BasisEval()); }
    // The transform evaluations apply; a curve bound to no basis uses the identity.
    const SXform &BasisEval() const { return pBasis ? *pBasis : g_xformIdentity; }
    // Step of the line searches over time.
    float SearchStep() const;

private:
    // Unit direction of v; a curve that does not move there has none (zero).
    static SVec4 DirOf(const SVec4 &v) { return Normalize(v, g_vecZero); }
    template <class FnValue> int SegmentSearch(float x, FnValue fnValue);
    void EnsureSegTable(int i);
    // The point, direction, time and distance at t (already in range).
    void OutputsAtTime(float t, SVec4 *pPos, SVec4 *pDir, float *pTime, float *pDist);
};
