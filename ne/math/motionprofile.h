#pragma once

struct SVec4;
struct SQuat;

// A solved move: at most three constant-acceleration phases (first phase,
// cruise, arrival). Callers zero all seven fields before each solve; a mode
// solver writes only the fields its profile uses.
struct SMotionSegments
{
    float fStart;      // value at time 0
    float fStartSpeed; // rate at time 0
    float fTime1;      // seconds
    float fAccel1;
    float fCruiseTime; // seconds
    float fTime3;      // seconds
    float fAccel3;
};

inline float MotionSegmentsDuration(const SMotionSegments &seg)
{
    return seg.fTime1 + seg.fCruiseTime + seg.fTime3;
}

// Value and rate of the profile t seconds after its start (null outputs skipped).
void SampleMotionSegments(const SMotionSegments &seg, float t, float *pValue, float *pRate);

// Offset from the target as a function of speed for one signed acceleration:
// offset(v) = v^2 fHalfInv + fOffset.
struct SArriveCurve
{
    float fAccel;
    float fHalfInv; // 0.5 / fAccel
    float fOffset;
};

// Drives a scalar from its current value and rate to a target value and rate
// within a speed limit, two acceleration limits and an optional time limit.
// Keeps no motion state: callers pass the current state every call. Solving
// writes the arrival cache, so one profile is solved by one thread at a time.
class CMotionProfile
{
public:
    using PFNSOLVE = void (*)(CMotionProfile *pprofile, float x0, float r0, float x1, float r1,
                              SMotionSegments *pseg);
    using PFNSOLVETIMED = void (*)(CMotionProfile *pprofile, float x0, float r0, float x1, float r1, float T,
                                   SMotionSegments *pseg);

    CMotionProfile() { Clear(); }
    CMotionProfile(float fMaxSpeed, float fArriveAccel, float fAccel, float fMaxTime);

    // From {max speed a, slowed-to speed b, within c seconds, first-phase accel d}.
    void InitFromRecord(const SVec4 &r);
    void Clear();
    void Reinit(float fMaxSpeed, float fArriveAccel, float fAccel, float fMaxTime);
    // Forces the limits into range and picks the mode's solvers.
    void Validate();
    void UpdateArriveCache(float r1);

    // State dt seconds on and the duration of the whole move; null outputs skipped.
    void Solve(float x0, float r0, float x1, float r1, float dt, float *px, float *pv, float *pDuration);
    // The same for an angle in radians, moving the shorter way from where the
    // rotation would come to rest.
    void SolveAngular(float a0, float w0, float a1, float w1, float dt, float *pAngle, float *pRate,
                      float *pDuration);
    // State at time t of the profile that reaches the target exactly at time T.
    void SolveWithTimeLimit(float T, float x0, float r0, float x1, float r1, float t, float *px, float *pv);

    // Coordinated forms: the components finish together. The w lanes of the
    // results copy z.
    void Solve3(const SVec4 &x0, const SVec4 &r0, const SVec4 &x1, const SVec4 &r1, float dt, SVec4 *px,
                SVec4 *pr, float *pDuration);
    void SolveVecFromPoints(const SVec4 &x0, const SVec4 &r0, const SVec4 &x1, const SVec4 &r1, float dt,
                            SVec4 *px, SVec4 *pr, float *pDuration);
    // Rotation rates are world-axis rate vectors in radians per second.
    void SolveRotation(const SQuat &q0, const SVec4 &w0, const SQuat &q1, const SVec4 &w1, float dt,
                       SQuat *pq, SVec4 *pw, float *pDuration);

    PFNSOLVE pfnSolve;
    PFNSOLVETIMED pfnSolveTimed;
    float fMaxSpeed;         // >= 0; 0 means no limit
    float fArriveAccel;      // >= 0
    float fAccel;            // >= 0
    float fMaxTime;          // seconds, >= 0; 0 means no limit
    float fCacheSpeed;       // target rate of aArrive; FLT_MAX when none
    SArriveCurve aArrive[2]; // for +fArriveAccel, then -fArriveAccel
};

// Duration of the fastest profile (the time limit plays no part), also
// stored through pDuration when it is not null.
float MotionProfileTotalTime(CMotionProfile *pprofile, float x0, float r0, float x1, float r1,
                             float *pDuration);
