#include "ne/math/spring.h"

#include "ne/math/angle.h"
#include "ne/math/scalar.h"
#include "ne/math/segment.h"

#include <cmath>

void SpringDamperStep(const SSpringParams &params, float dt, float x, float v, float xTarget, float vTarget,
                      float &xOut, float &vOut)
{
    const float w = params.fFrequency;
    const float z = params.fDamping;
    const float d = x - xTarget;
    const float u = v - vTarget;
    float pos, vel;
    if (w == 0.0f) {
        // No spring force: the closed forms below would divide by zero.
        pos = d + u * dt;
        vel = u;
    } else if (z > 1.0f) {
        const float m = std::sqrt(z * z - 1.0f);
        const float r1 = (m - z) * w;
        const float r2 = (-z - m) * w;
        const float e1 = std::exp(r1 * dt);
        const float e2 = std::exp(r2 * dt);
        const float c = (r1 * d - u) / (r2 - r1);
        pos = (c + d) * e1 - c * e2;
        vel = (c + d) * r1 * e1 - c * r2 * e2;
    } else if (z < 1.0f) {
        const float wd = std::sqrt(1.0f - z * z) * w;
        float s, co;
        SinCos(wd * dt, s, co);
        const float e = std::exp(-z * w * dt);
        const float c = (z * w * d + u) / wd;
        const float k = c * s + co * d;
        pos = k * e;
        vel = (c * co - s * d) * wd * e - z * w * e * k;
    } else {
        const float e = std::exp(-w * dt);
        pos = ((d * w + u) * dt + d) * e;
        vel = ((1.0f - w * dt) * u - w * w * d * dt) * e;
    }
    xOut = xTarget + vTarget * dt + pos;
    vOut = vTarget + vel;
}

void StepSpring(const SSpringParams &params, float dt, float x, float v, float xTarget, float vTarget,
                float &xOut, float &vOut)
{
    SpringDamperStep(params, dt, x, v, xTarget, vTarget, xOut, vOut);
}

void SpringDamperStepVec(const SSpringParams &params, float dt, const SVec4 &x, const SVec4 &v,
                         const SVec4 &xTarget, const SVec4 &vTarget, SVec4 &xOut, SVec4 &vOut)
{
    const float *px = &x.x, *pv = &v.x, *pxt = &xTarget.x, *pvt = &vTarget.x;
    SVec4 xr, vr;
    float *pxo = &xr.x, *pvo = &vr.x;
    for (int i = 0; i < 4; ++i)
        SpringDamperStep(params, dt, px[i], pv[i], pxt[i], pvt[i], pxo[i], pvo[i]);
    xOut = xr;
    vOut = vr;
}

void StepSpringVec(const SSpringParams &params, float dt, const SVec4 &x, const SVec4 &v,
                   const SVec4 &xTarget, const SVec4 &vTarget, SVec4 &xOut, SVec4 &vOut)
{
    SpringDamperStepVec(params, dt, x, v, xTarget, vTarget, xOut, vOut);
}

void SpringDamperStepRelative(const SSpringParams &params, float dt, const SVec4 &origin, const SVec4 &v,
                              const SVec4 &target, const SVec4 &vTarget, SVec4 &out, SVec4 &vOut)
{
    SVec4 offset;
    EulerFromVecWrapped(offset, target - origin);
    SVec4 rel;
    SpringDamperStepVec(params, dt, g_vecZero, v, offset, vTarget, rel, vOut);
    EulerFromVecWrapped(out, rel + origin);
}

namespace {

constexpr float s_flRampTimeMin = 1e-8f;

// Larger root of k t^2 + e t - d = 0 (the time to go on the braking ramp);
// false when there is no real root.
bool FRampTime(float k, float e, float d, float &t)
{
    float aRoot[2];
    const int c = SolveQuadratic(k, e, -d, aRoot);
    if (c == 0)
        return false;
    t = aRoot[c - 1];
    return true;
}

} // namespace

float SpringApproach(float x, float target, float dt, const SApproachParams &params, float *pVelocity)
{
    const float speedMax = params.fSpeedMax;
    const float speedEnd = params.fSpeedEnd;
    const float rampTime = params.fRampTime;
    if (speedMax < g_flNearlyZero) {
        if (pVelocity)
            *pVelocity = 0.0f;
        return x;
    }
    const float sign = x > target ? -1.0f : 1.0f; // toward the target
    float d = std::fabs(x - target);
    const float dBrake = (speedMax + speedEnd) * rampTime * 0.5f;
    if (dBrake <= d) {
        const float tFull = (d - dBrake) / speedMax;
        if (dt <= tFull) {
            if (pVelocity)
                *pVelocity = sign * speedMax;
            return x + sign * speedMax * dt;
        }
        dt -= tFull;
        d = dBrake;
    }
    float remaining = 0.0f;
    float speed = 0.0f;
    if (rampTime >= s_flRampTimeMin) {
        const float k = (speedMax - speedEnd) / (2.0f * rampTime);
        float t;
        // No real root (an end speed above the maximum) counts as arrival.
        const float tLeft = FRampTime(k, speedEnd, d, t) ? t - dt : 0.0f;
        if (tLeft <= 0.0f) {
            speed = speedEnd;
        } else {
            remaining = tLeft * speedEnd + k * tLeft * tLeft;
            speed = speedEnd + tLeft * (speedMax - speedEnd) / rampTime;
        }
    }
    if (pVelocity)
        *pVelocity = sign * speed;
    return target - sign * remaining;
}

namespace {

// Limits the change of velocity from v over dt to the acceleration a > 0.
float ClampAcceleration(float x, float v, float dt, float a, float xNew, float &vNew)
{
    if (!(a > 0.0f))
        return xNew;
    const float dv = a * dt;
    if (vNew > v + dv) {
        vNew = v + dv;
        return x + v * dt + a * dt * dt * 0.5f;
    }
    if (vNew < v - dv) {
        vNew = v - dv;
        return x + v * dt - a * dt * dt * 0.5f;
    }
    return xNew;
}

} // namespace

float SpringApproachClamped(float x, float v, float target, float dt, const SApproachParams &params,
                            float *pVelocity)
{
    float vNew;
    float xNew = SpringApproach(x, target, dt, params, &vNew);
    xNew = ClampAcceleration(x, v, dt, params.fAccelMax, xNew, vNew);
    if (pVelocity)
        *pVelocity = vNew;
    return xNew;
}

float SpringApproachAngle(float angle, float target, float dt, const SApproachParams &params,
                          float *pVelocity)
{
    return WrapAngle(angle + SpringApproach(0.0f, WrapAngle(target - angle), dt, params, pVelocity));
}

float SpringApproachAngleClamped(float angle, float v, float target, float dt, const SApproachParams &params,
                                 float *pVelocity)
{
    return WrapAngle(angle +
                     SpringApproachClamped(0.0f, v, WrapAngle(target - angle), dt, params, pVelocity));
}

void SpringApproachVec(SVec4 &out, const SVec4 &x, const SVec4 &target, float dt, float speedMax,
                       float speedEnd, float decel, SVec4 *pVelocity)
{
    const float *px = &x.x, *pt = &target.x;
    SVec4 pos, vel;
    float *pPos = &pos.x, *pVel = &vel.x;
    const float e = speedEnd;
    for (int i = 0; i < 4; ++i) {
        const float d = px[i] - pt[i];
        const float sign = d > 0.0f ? 1.0f : (d < 0.0f ? -1.0f : 0.0f);
        const float ad = std::fabs(d);
        // Time still to brake after this step; no braking without a deceleration.
        float t = 0.0f;
        if (decel > 0.0f)
            t = std::fmax(0.0f, (std::sqrt(2.0f * decel * ad + e * e) - e) / decel - dt);
        const float remaining = std::fmax(t * (e + decel * t * 0.5f), ad - speedMax * dt);
        pPos[i] = pt[i] + sign * remaining;
        pVel[i] = sign * std::fmax(-(decel * t + e), -speedMax);
    }
    out = pos;
    if (pVelocity)
        *pVelocity = vel;
}

float TimeToDistanceWithAccel(float from, float to, const SApproachParams &params, float *pSpeed)
{
    const float speedMax = params.fSpeedMax;
    const float speedEnd = params.fSpeedEnd;
    const float rampTime = params.fRampTime;
    const float dist = std::fabs(to - from);
    const float dBrake = (speedMax + speedEnd) * rampTime * 0.5f;
    float time, speed;
    if (dist >= dBrake) {
        time = (dist > dBrake ? (dist - dBrake) / speedMax : 0.0f) + rampTime;
        speed = speedMax;
    } else {
        const float k = (speedMax - speedEnd) / (2.0f * rampTime);
        float t = 0.0f;
        if (!FRampTime(k, speedEnd, dist, t) || t < 0.0f)
            t = 0.0f;
        time = t;
        speed = speedEnd + t * (speedMax - speedEnd) / rampTime;
    }
    if (pSpeed)
        *pSpeed = to < from ? -speed : speed;
    return time;
}

// The out value is the cruising speed that covers the distance in the time
// limit, braking (or speeding up) to the end speed at the given rate.
bool FApproachFeasible(float distance, float speedEnd, float timeLimit, float speedMax, float accel,
                       float step, float &time)
{
    const float rampTime = std::fmax(speedMax - speedEnd, 0.0f) / accel;
    const SApproachParams profile = {speedMax, speedEnd, rampTime, 0.0f};
    if (TimeToDistanceWithAccel(0.0f, distance, profile, nullptr) > timeLimit) {
        float v;
        SpringApproach(0.0f, distance, step * 0.5f, profile, &v);
        time = v;
        return true;
    }
    // Cruise at v, then change speed to the end speed at the given rate:
    // slower than the end speed when the end speed alone would overshoot.
    const float sign = distance <= speedEnd * timeLimit ? 1.0f : -1.0f;
    float aRoot[2];
    const int c = SolveQuadraticSafe(sign * 0.5f, timeLimit * accel - sign * speedEnd,
                                     sign * 0.5f * speedEnd * speedEnd - distance * accel, aRoot);
    for (int i = 0; i < c; ++i) {
        if (aRoot[i] > 0.0f) {
            time = aRoot[i];
            return true;
        }
    }
    time = 0.0f;
    return false;
}

void RampCoefficients(float *aOut, float a, float b, float c, float d)
{
    const float k = ((d - a) / c - (b - a)) / (c - 1.0f);
    aOut[0] = a;
    aOut[1] = b - a - k;
    aOut[2] = k;
    aOut[3] = k;
}

namespace {

// Velocity for this step of the arrival controller, offset o = x - target.
float CubicRampVelocity(float o, float v, float vTarget, float speedMax, float decel, float rateChange,
                        float dt)
{
    const float lo = v - rateChange * dt;
    const float hi = v + rateChange * dt;
    if (lo > speedMax)
        return lo;
    if (hi < -speedMax)
        return hi;
    // Signed braking distance of the target speed.
    const float b = std::fabs(vTarget) * vTarget / (2.0f * decel);
    const float a = o <= b ? -decel : decel;
    // The speed that leaves exactly the braking distance after the step.
    const float vIdeal = (dt - std::sqrt(dt * dt - 2.0f * (b - o) / a)) * a;
    const float vLo = std::fmax(-speedMax, lo);
    const float vHi = std::fmin(speedMax, hi);
    return vIdeal < vLo ? vLo : (vIdeal > vHi ? vHi : vIdeal);
}

} // namespace

void CCubicRamp::Solve(float x, float v, float xTarget, float vTarget, float speedMax, float decel,
                       float rateChange, float dt, float &xOut, float &vOut)
{
    const float vNew = CubicRampVelocity(x - xTarget, v, vTarget, speedMax, decel, rateChange, dt);
    xOut = x + vNew * dt;
    vOut = vNew;
}

void SolveAngularApproachTime(float angle, float rate, float targetAngle, float targetRate, float rateMax,
                              float decel, float rateChange, float dt, float &angleOut, float &rateOut)
{
    float o = WrapAngle(angle - targetAngle);
    const float delta = rate - targetRate;
    if (o * delta > 0.0f) {
        // Already turning away: when stopping would carry past the half
        // turn, continue the other way round instead.
        const float oStop = o + std::fabs(delta) * delta / (2.0f * rateChange);
        if (oStop < -g_flPi || oStop > g_flPi)
            o += o > 0.0f ? -g_flTwoPi : g_flTwoPi;
    }
    const float vNew = CubicRampVelocity(o, rate, targetRate, rateMax, decel, rateChange, dt);
    angleOut = WrapAngle(targetAngle + o + vNew * dt);
    rateOut = vNew;
}

bool FSolveApexArc(const SVec4 &start, const SVec4 &end, float duration, float apexHeight, SVec4 &velocity,
                   SVec4 &acceleration)
{
    velocity = g_vecZero;
    acceleration = g_vecZero;
    const float T = duration;
    if (!(T > 0.0f) || start.z > apexHeight || end.z > apexHeight)
        return false;
    const float dz = end.z - start.z;
    const float k = start.z - apexHeight;
    // Scaled by 100 to keep the coefficients in a comfortable range.
    float aRoot[2];
    const int c = SolveQuadraticSafe(T * T, 0.04f * k * T, -0.0004f * k * dz, aRoot);
    for (int i = 0; i < c; ++i) {
        const float vz = 100.0f * aRoot[i];
        const float g = 2.0f * (dz - vz * T) / (T * T);
        if (g == 0.0f)
            continue;
        const float tApex = -vz / g;
        if (tApex >= 0.0f && tApex <= T) {
            velocity = {(end.x - start.x) / T, (end.y - start.y) / T, vz, 0.0f};
            acceleration = {0.0f, 0.0f, g, 0.0f};
            return true;
        }
    }
    return false;
}

float SolveBallisticLaunch(const SVec4 &offset, float speed, float g, SVec4 &velocity)
{
    const SVec4 &p = offset;
    float s = speed;
    if (std::fabs(g) < g_flNearlyZero) {
        velocity = Normalize(p) * s;
        return s;
    }
    const float hd = LengthXY(p);
    if (hd < g_flNearlyZero) {
        // Straight up or down: raise the speed when the target is out of reach.
        if (p.z * g < 0.0f && s * s / (2.0f * std::fabs(g)) < std::fabs(p.z))
            s = std::sqrt(-2.0f * g * p.z);
        velocity = {0.0f, 0.0f, p.z >= 0.0f ? s : -s, 0.0f};
        return s;
    }
    const float w = s / g;
    const float B = s / hd;
    const float q = B * B * w * w + 2.0f * w * B * p.z / hd - 0.9999f;
    float tangent;
    if (q >= 0.0f) {
        const float r = std::sqrt(q);
        tangent = std::fmin(-w * B - r, -w * B + r); // the lower arc
    } else {
        // Out of reach: the smallest speed that reaches it, at its own angle.
        const float l = Length(p);
        s = std::sqrt(std::fmax((l - p.z) * g, -(l + p.z) * g));
        tangent = -s * s / (g * hd);
    }
    velocity = Normalize(SVec4{p.x / hd, p.y / hd, tangent, 0.0f}) * s;
    return s;
}

void PlanArcMotion(const SVec4 &velocity, const SDash &dash, float accel, float *pTimeChange,
                   float *pTimeFullSpeed, float *pTimeBrake, SVec4 *pVelocityBrakeStart,
                   SVec4 *pVelocityStart, SVec4 *pVelocityEnd)
{
    const float v0 = dash.fSpeedStart, v1 = dash.fSpeedEnd, D = dash.fDistance;
    SVec4 vStart, vEnd;
    VecFromYaw(vStart, dash.fYaw, v0, 0.0f);
    VecFromYaw(vEnd, dash.fYaw, v1, 0.0f);

    float tBrake = std::fmax(0.0f, (v0 - v1) / accel);
    const float dBrake = (v0 + v1) * tBrake * 0.5f;
    float tFull = 0.0f;
    if (D > dBrake) {
        tFull = (D - dBrake) / v0;
    } else if (D > 0.0f) {
        float t;
        tBrake = FRampTime(0.5f * accel, v1, D, t) ? std::fmax(t, 0.0f) : 0.0f;
        VecFromYaw(vStart, dash.fYaw, v1 + accel * tBrake, 0.0f);
    } else {
        tBrake = 0.0f;
        vStart = g_vecZero;
    }

    float tChange = LengthXY(vStart - velocity) / accel;
    float tFullLeft = 0.0f;
    SVec4 vBrakeStart = vStart;
    if (tChange <= tFull) {
        tFullLeft = tFull - tChange;
    } else {
        // The change runs into the braking phase: find the first fraction f
        // of the braking at which the braking velocity lies within reach of
        // the current one (the reach grows with the time spent changing).
        const SVec4 r0 = VecSplat(accel * tFull);
        const SVec4 r1 = VecSplat(accel * (tFull + tBrake));
        float aOut[2];
        if (MovingSpheresIntersect(velocity, velocity, r0, r1, vStart, vEnd, aOut)) {
            const float f = aOut[0];
            tChange = f * tBrake + tFull;
            tBrake *= 1.0f - f;
            vBrakeStart = VecLerp(vStart, vEnd, f);
        }
    }
    if (pTimeChange)
        *pTimeChange = tChange;
    if (pTimeFullSpeed)
        *pTimeFullSpeed = tFullLeft;
    if (pTimeBrake)
        *pTimeBrake = tBrake;
    if (pVelocityBrakeStart)
        *pVelocityBrakeStart = vBrakeStart;
    if (pVelocityStart)
        *pVelocityStart = vStart;
    if (pVelocityEnd)
        *pVelocityEnd = vEnd;
}

namespace {

bool FPastFront(const SVec4 &shape, const SVec4 &p, const SVec4 &axis, bool fBothSides)
{
    const float a0 = shape.x, a2 = shape.z, R = shape.w;
    if (R == 0.0f)
        return false;
    const float s = -axis.y * p.x + axis.x * p.y;
    float np = Dot3(axis, p);
    if (fBothSides)
        np = std::fabs(np);
    return np >= a0 + (a2 - a0) * s * s / (R * R);
}

} // namespace

bool FPastParabolicFront(const SVec4 &shape, const SVec4 &p, const SVec4 &axis)
{
    return FPastFront(shape, p, axis, false);
}

bool FPastParabolicFrontBothSides(const SVec4 &shape, const SVec4 &p, const SVec4 &axis)
{
    return FPastFront(shape, p, axis, true);
}
