#pragma once

#include "ne/math/vec.h"

// Damped spring: x'' = -2 zeta omega (x - xt)' - omega^2 (x - xt).
struct SSpringParams
{
    float fFrequency; // omega, radians per second
    float fDamping;   // zeta, damping ratio >= 0
};

// Speed-limited approach with a linear braking ramp. Four floats, so the
// record can travel in one SVec4 (fAccelMax in lane w).
struct SApproachParams
{
    float fSpeedMax; // cruising speed, >= 0
    float fSpeedEnd; // speed at arrival
    float fRampTime; // seconds of braking from fSpeedMax to fSpeedEnd
    float fAccelMax; // read only by the clamped variants
};
static_assert(sizeof(SApproachParams) == 16);

// Damped spring toward a target moving at constant velocity.
void SpringDamperStep(const SSpringParams &params, float dt, float x, float v, float xTarget, float vTarget,
                      float &xOut, float &vOut);
void StepSpring(const SSpringParams &params, float dt, float x, float v, float xTarget, float vTarget,
                float &xOut, float &vOut);
void SpringDamperStepVec(const SSpringParams &params, float dt, const SVec4 &x, const SVec4 &v,
                         const SVec4 &xTarget, const SVec4 &vTarget, SVec4 &xOut, SVec4 &vOut);
void StepSpringVec(const SSpringParams &params, float dt, const SVec4 &x, const SVec4 &v,
                   const SVec4 &xTarget, const SVec4 &vTarget, SVec4 &xOut, SVec4 &vOut);
// Euler-angle vectors: the spring runs on the wrapped offset from origin.
void SpringDamperStepRelative(const SSpringParams &params, float dt, const SVec4 &origin, const SVec4 &v,
                              const SVec4 &target, const SVec4 &vTarget, SVec4 &out, SVec4 &vOut);

// Approach with a braking ramp; velocities are signed (positive when the
// value grows). Velocity outputs may be null.
float SpringApproach(float x, float target, float dt, const SApproachParams &params, float *pVelocity);
float SpringApproachClamped(float x, float v, float target, float dt, const SApproachParams &params,
                            float *pVelocity);
float SpringApproachAngle(float angle, float target, float dt, const SApproachParams &params,
                          float *pVelocity);
float SpringApproachAngleClamped(float angle, float v, float target, float dt, const SApproachParams &params,
                                 float *pVelocity);
void SpringApproachVec(SVec4 &out, const SVec4 &x, const SVec4 &target, float dt, float speedMax,
                       float speedEnd, float decel, SVec4 *pVelocity);
float TimeToDistanceWithAccel(float from, float to, const SApproachParams &params, float *pSpeed);
bool FApproachFeasible(float distance, float speedEnd, float timeLimit, float speedMax, float accel,
                       float step, float &time);
void RampCoefficients(float *aOut /* [4] */, float a, float b, float c, float d);

// One-dimensional arrival controller with limited speed, braking and speed
// change rate.
struct CCubicRamp
{
    static void Solve(float x, float v, float xTarget, float vTarget, float speedMax, float decel,
                      float rateChange, float dt, float &xOut, float &vOut);
};
void SolveAngularApproachTime(float angle, float rate, float targetAngle, float targetRate, float rateMax,
                              float decel, float rateChange, float dt, float &angleOut, float &rateOut);

bool FSolveApexArc(const SVec4 &start, const SVec4 &end, float duration, float apexHeight, SVec4 &velocity,
                   SVec4 &acceleration);
// Gravity g along z (negative pulls down); returns the launch speed used.
float SolveBallisticLaunch(const SVec4 &offset, float speed, float g, SVec4 &velocity);

// A dash: heading, start and end speed and the distance to cover.
struct SDash
{
    float fYaw;
    float fSpeedStart;
    float fSpeedEnd;
    float fDistance;
};
// Each output may be null.
void PlanArcMotion(const SVec4 &velocity, const SDash &dash, float accel, float *pTimeChange,
                   float *pTimeFullSpeed, float *pTimeBrake, SVec4 *pVelocityBrakeStart,
                   SVec4 *pVelocityStart, SVec4 *pVelocityEnd);

// shape = (a0, unused, a2, R).
bool FPastParabolicFront(const SVec4 &shape, const SVec4 &p, const SVec4 &axis);
bool FPastParabolicFrontBothSides(const SVec4 &shape, const SVec4 &p, const SVec4 &axis);
