#include "ne/math/motionprofile.h"

#include "ne/math/scalar.h"
#include "ne/math/vec.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Within this of the target value and rate a move is already done.
constexpr float s_flAtTarget = 1e-4f;
// First-phase and cruise times this far below zero still count as zero.
constexpr float s_flTimeSlack = -1e-4f;
// Timed full-mode switch times may overshoot [0, T] by this much.
constexpr float s_flSwitchSlack = 1e-4f;
// Validation keeps the first phase strictly stronger than the arrival.
constexpr float s_flAccelOverArrive = 1.25f;
constexpr float s_flArriveOverAccel = 0.8f;

void SetAtTarget(float x1, float r1, SMotionSegments *pseg)
{
    pseg->fStart = x1;
    pseg->fStartSpeed = r1;
}

// A move already within reach of the target state takes none.
bool FSettled(float x0, float r0, float x1, float r1, SMotionSegments *pseg)
{
    if (!(std::fabs(x0 - x1) < s_flAtTarget && std::fabs(r0 - r1) < s_flAtTarget))
        return false;
    SetAtTarget(x1, r1, pseg);
    return true;
}

// Snap: the target at once; timed, the target held for T.
void SolveSnap(CMotionProfile *, float, float, float x1, float r1, SMotionSegments *pseg)
{
    SetAtTarget(x1, r1, pseg);
}

void SolveSnapTimed(CMotionProfile *, float, float, float x1, float, float T, SMotionSegments *pseg)
{
    pseg->fStart = x1;
    pseg->fTime1 = T;
}

// Speed: constant speed towards the target; the target rate is not matched.
void SolveSpeed(CMotionProfile *pprofile, float x0, float, float x1, float, SMotionSegments *pseg)
{
    const float s = x0 > x1 ? -pprofile->fMaxSpeed : pprofile->fMaxSpeed;
    pseg->fStart = x0;
    pseg->fStartSpeed = s;
    pseg->fCruiseTime = (x1 - x0) / s;
}

void SolveSpeedTimed(CMotionProfile *, float x0, float, float x1, float, float T, SMotionSegments *pseg)
{
    pseg->fStart = x0;
    pseg->fStartSpeed = (x1 - x0) / T;
    pseg->fCruiseTime = T;
}

// Arrive: the rate jumps to the cruise speed (or the speed from which the
// arrival ramp alone reaches the target), cruises, then ramps.
void SolveArrive(CMotionProfile *pprofile, float x0, float r0, float x1, float r1, SMotionSegments *pseg)
{
    if (FSettled(x0, r0, x1, r1, pseg))
        return;
    const float d = x0 - x1;
    pprofile->UpdateArriveCache(r1);
    float h;
    const SArriveCurve *pc;
    if (x0 > x1) {
        h = -pprofile->fMaxSpeed;
        pc = &pprofile->aArrive[0];
    } else {
        h = pprofile->fMaxSpeed;
        pc = &pprofile->aArrive[1];
    }
    float l = 0.0f;
    if (h != 0.0f)
        l = (h * h * pc->fHalfInv + pc->fOffset - d) / h;
    if (!(l > 0.0f)) {
        l = 0.0f;
        if (d == 0.0f) {
            // Already at the target value: taking the target rate at once is
            // the whole move (the ramp below would need a negative time).
            h = r1;
        } else {
            const float m = (d - pc->fOffset) / pc->fHalfInv;
            const float o = m >= 0.0f ? -std::sqrt(m) : r1;
            h = d * o > 0.0f ? -o : o;
        }
    }
    pseg->fStart = x0;
    pseg->fStartSpeed = h;
    pseg->fCruiseTime = l;
    pseg->fAccel3 = pc->fAccel;
    pseg->fTime3 = std::max((r1 - h) / pc->fAccel, 0.0f);
}

// One constant-acceleration ramp of length T ending at the target state.
void SolveArriveTimed(CMotionProfile *, float x0, float, float x1, float r1, float T, SMotionSegments *pseg)
{
    const float a = 2.0f * (r1 * T + x0 - x1) / (T * T);
    pseg->fStart = x0;
    pseg->fStartSpeed = r1 - a * T;
    pseg->fTime3 = T;
    pseg->fAccel3 = a;
}

// Full: accelerate at +-fAccel, cruise, arrive at +-fArriveAccel. The first
// phase curve S and an arrival curve F meet where S(H) = F(H) (a peak with
// no cruise), or are joined by a cruise at the speed limit.
void SolveFull(CMotionProfile *pprofile, float x0, float r0, float x1, float r1, SMotionSegments *pseg)
{
    if (FSettled(x0, r0, x1, r1, pseg))
        return;
    const float d = x0 - x1;
    const float g = pprofile->fAccel;
    const float V = pprofile->fMaxSpeed;
    const SArriveCurve curveP = {g, 0.5f / g, d - 0.5f * r0 * r0 / g};
    const SArriveCurve curveN = {-g, -0.5f / g, d + 0.5f * r0 * r0 / g};
    pprofile->UpdateArriveCache(r1);
    const SArriveCurve &arrivePos = pprofile->aArrive[0];
    const SArriveCurve &arriveNeg = pprofile->aArrive[1];

    const SArriveCurve *pS;
    if (V != 0.0f && r0 > V) {
        pS = &curveN;
    } else if (V != 0.0f && r0 < -V) {
        pS = &curveP;
    } else {
        const SArriveCurve &direct = r0 <= r1 ? arrivePos : arriveNeg;
        pS = d > r0 * r0 * direct.fHalfInv + direct.fOffset ? &curveN : &curveP;
    }
    const float a1 = pS->fAccel;

    float best = FLT_MAX;
    float cruise = 0.0f;
    const SArriveCurve *pF = nullptr;
    struct SPass
    {
        const SArriveCurve *pF;
        float c;  // cruise speed
        float lo; // admissible peak speeds
        float hi;
    };
    const SPass aPass[2] = {
        {&arrivePos, -V, V != 0.0f ? -V : -FLT_MAX, r1},
        {&arriveNeg, V, r1, V != 0.0f ? V : FLT_MAX},
    };
    for (const SPass &pass : aPass) {
        const float dq = pS->fHalfInv - pass.pF->fHalfInv;
        const float dp = pS->fOffset - pass.pF->fOffset;
        if (V != 0.0f) {
            const float t = (pass.c - r0) / a1;
            if (t > s_flTimeSlack && t < best) {
                const float G = -(pass.c * pass.c * dq + dp) / pass.c;
                if (G > s_flTimeSlack) {
                    best = std::max(t, 0.0f);
                    cruise = std::max(G, 0.0f);
                    pF = pass.pF;
                }
            }
        }
        const float sq = -dp / dq;
        if (sq >= 0.0f) {
            const float root = std::sqrt(sq);
            for (const float H : {-root, root}) {
                if (!(pass.lo <= H && H <= pass.hi))
                    continue;
                const float t = (H - r0) / a1;
                if (t > s_flTimeSlack && t < best) {
                    best = std::max(t, 0.0f);
                    cruise = 0.0f;
                    pF = pass.pF;
                }
            }
        }
    }
    // Float error may leave no candidate: settle on the target at once.
    if (!pF) {
        SetAtTarget(x1, r1, pseg);
        return;
    }
    pseg->fStart = x0;
    pseg->fStartSpeed = r0;
    pseg->fTime1 = best;
    pseg->fAccel1 = a1;
    pseg->fCruiseTime = cruise;
    pseg->fAccel3 = pF->fAccel;
    pseg->fTime3 = std::max((r1 - (a1 * best + r0)) / pF->fAccel, 0.0f);
}

// Two phases whose accelerations k fAccel and k fArriveAccel keep the limits'
// ratio, switching after u, ending at T; k and u from a quadratic.
void SolveFullTimed(CMotionProfile *pprofile, float x0, float r0, float x1, float r1, float T,
                    SMotionSegments *pseg)
{
    pseg->fStart = x0;
    pseg->fStartSpeed = r0;
    pseg->fTime3 = T;
    float errBest = FLT_MAX;
    const float f = pprofile->fArriveAccel;
    for (const float g : {pprofile->fAccel, -pprofile->fAccel}) {
        const float qa = f * g * T * T;
        const float qb = 2.0f * ((x1 - x0) * g - g * T * r1 + f * x0 - f * x1) + 2.0f * r0 * f * T;
        const float qc = (r0 - r1) * (r0 - r1);
        float aRoot[2];
        const int cRoot = SolveQuadratic(qa, qb, qc, aRoot);
        for (int i = 0; i < cRoot; ++i) {
            const float k = aRoot[i];
            float u = 0.0f;
            if (k != 0.0f) {
                u = (r1 - r0 - k * f * T) / ((g - f) * k);
                if (u < -s_flSwitchSlack || u > T + s_flSwitchSlack)
                    continue;
                u = std::clamp(u, 0.0f, T);
            }
            SMotionSegments cand = *pseg;
            cand.fTime1 = u;
            cand.fAccel1 = k * g;
            cand.fCruiseTime = 0.0f;
            cand.fTime3 = T - u;
            cand.fAccel3 = k * f;
            float x, rate;
            SampleMotionSegments(cand, T, &x, &rate);
            const float err = std::fabs(x - x1) + std::fabs(rate - r1);
            if (err < errBest) {
                errBest = err;
                *pseg = cand;
            }
        }
    }
}

// The fastest profile, stretched to the time limit when it takes longer.
float SolveWithinLimit(CMotionProfile *pprofile, float x0, float r0, float x1, float r1,
                       SMotionSegments *pseg)
{
    *pseg = {};
    pprofile->pfnSolve(pprofile, x0, r0, x1, r1, pseg);
    float duration = MotionSegmentsDuration(*pseg);
    if (pprofile->fMaxTime != 0.0f && duration > pprofile->fMaxTime) {
        *pseg = {};
        pprofile->pfnSolveTimed(pprofile, x0, r0, x1, r1, pprofile->fMaxTime, pseg);
        duration = MotionSegmentsDuration(*pseg);
    }
    return duration;
}

void StoreState(float x, float v, float *px, float *pv)
{
    if (px)
        *px = x;
    if (pv)
        *pv = v;
}

} // namespace

void SampleMotionSegments(const SMotionSegments &seg, float t, float *pValue, float *pRate)
{
    const float u = std::min(seg.fTime1, t);
    const float v = seg.fStartSpeed + seg.fAccel1 * u;
    float x = seg.fStart + (seg.fStartSpeed + v) * u * 0.5f;
    const float r = t - u;
    const float m = std::min(r, seg.fCruiseTime);
    x += v * m;
    const float o = std::min(r - m, seg.fTime3);
    const float rate = v + seg.fAccel3 * o;
    x += (v + rate) * o * 0.5f;
    StoreState(x, rate, pValue, pRate);
}

CMotionProfile::CMotionProfile(float fMaxSpeed_, float fArriveAccel_, float fAccel_, float fMaxTime_)
{
    Clear();
    Reinit(fMaxSpeed_, fArriveAccel_, fAccel_, fMaxTime_);
}

void CMotionProfile::InitFromRecord(const SVec4 &r)
{
    Clear();
    fMaxSpeed = r.x;
    fArriveAccel = (r.x - r.y) * RecipEst(r.z);
    fAccel = r.w;
    fMaxTime = 0.0f;
    Validate();
}

void CMotionProfile::Clear()
{
    // With every limit 0 validation would choose Snap; its solvers stand in
    // so that solving a cleared profile settles on the target instead of
    // calling through null.
    pfnSolve = SolveSnap;
    pfnSolveTimed = SolveSnapTimed;
    fMaxSpeed = 0.0f;
    fArriveAccel = 0.0f;
    fAccel = 0.0f;
    fMaxTime = 0.0f;
    fCacheSpeed = FLT_MAX;
    aArrive[0] = {};
    aArrive[1] = {};
}

void CMotionProfile::Reinit(float fMaxSpeed_, float fArriveAccel_, float fAccel_, float fMaxTime_)
{
    fMaxSpeed = fMaxSpeed_;
    fArriveAccel = fArriveAccel_;
    fAccel = fAccel_;
    fMaxTime = fMaxTime_;
    fCacheSpeed = FLT_MAX;
    aArrive[0] = {};
    aArrive[1] = {};
    Validate();
}

void CMotionProfile::Validate()
{
    if (!(fMaxSpeed >= 0.0f))
        fMaxSpeed = 0.0f;
    if (!(fArriveAccel >= 0.0f))
        fArriveAccel = 0.0f;
    if (!(fAccel >= 0.0f))
        fAccel = 0.0f;
    // A NaN limit would turn every duration into NaN.
    if (!(fMaxTime >= 0.0f))
        fMaxTime = 0.0f;
    if (fArriveAccel >= fAccel && fAccel != 0.0f)
        fAccel = s_flAccelOverArrive * fArriveAccel;
    if (fAccel != 0.0f) {
        if (fArriveAccel == 0.0f)
            fArriveAccel = s_flArriveOverAccel * fAccel;
        pfnSolve = SolveFull;
        pfnSolveTimed = SolveFullTimed;
    } else if (fArriveAccel != 0.0f) {
        pfnSolve = SolveArrive;
        pfnSolveTimed = SolveArriveTimed;
    } else if (fMaxSpeed != 0.0f) {
        pfnSolve = SolveSpeed;
        pfnSolveTimed = SolveSpeedTimed;
    } else {
        pfnSolve = SolveSnap;
        pfnSolveTimed = SolveSnapTimed;
    }
}

void CMotionProfile::UpdateArriveCache(float r1)
{
    if (r1 == fCacheSpeed)
        return;
    const float a = fArriveAccel;
    aArrive[0] = {a, 0.5f / a, -0.5f * r1 * r1 / a};
    aArrive[1] = {-a, -0.5f / a, 0.5f * r1 * r1 / a};
    fCacheSpeed = r1;
}

void CMotionProfile::Solve(float x0, float r0, float x1, float r1, float dt, float *px, float *pv,
                           float *pDuration)
{
    SMotionSegments seg;
    const float duration = SolveWithinLimit(this, x0, r0, x1, r1, &seg);
    if (dt >= duration) {
        StoreState(x1, r1, px, pv);
    } else {
        float x, v;
        SampleMotionSegments(seg, dt, &x, &v);
        StoreState(x, v, px, pv);
    }
    if (pDuration)
        *pDuration = duration;
}

void CMotionProfile::SolveAngular(float a0, float w0, float a1, float w1, float dt, float *pAngle,
                                  float *pRate, float *pDuration)
{
    // Measure the shorter way from where the rotation would come to rest.
    const float p = fAccel > 0.0f ? a0 + w0 * std::fabs(w0) / (2.0f * fAccel) : a0;
    float angle;
    Solve(a0 - p, w0, WrapAngle(a1 - p), w1, dt, &angle, pRate, pDuration);
    if (pAngle)
        *pAngle = WrapAngle(angle + p);
}

void CMotionProfile::SolveWithTimeLimit(float T, float x0, float r0, float x1, float r1, float t, float *px,
                                        float *pv)
{
    // No time left (or none given): the target, rather than a division by zero.
    if (t >= T || !(T > 0.0f)) {
        StoreState(x1, r1, px, pv);
        return;
    }
    SMotionSegments seg = {};
    pfnSolveTimed(this, x0, r0, x1, r1, T, &seg);
    float x, v;
    SampleMotionSegments(seg, t, &x, &v);
    StoreState(x, v, px, pv);
}

float MotionProfileTotalTime(CMotionProfile *pprofile, float x0, float r0, float x1, float r1,
                             float *pDuration)
{
    SMotionSegments seg = {};
    pprofile->pfnSolve(pprofile, x0, r0, x1, r1, &seg);
    const float duration = MotionSegmentsDuration(seg);
    if (pDuration)
        *pDuration = duration;
    return duration;
}
