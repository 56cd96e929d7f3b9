#pragma once

#include "ne/math/quat.h"

struct SApproachParams;

// Turning an orientation towards a target over one step: the remaining
// rotation's angle is moved by a scalar approach solver and the orientation
// rebuilt from it. No state; callers keep the orientation (and, for
// QuatApproachTowards, the angular velocity) between steps. Angular
// velocities lie along the rotation axis with the rate (radians per second)
// as length. Null velocity outputs are skipped.

SQuat &QuatSpringTowards(SQuat &out, const SQuat &current, const SQuat &target, float dt,
                         const SApproachParams &params, SVec4 *pAngularVelocity);

// limits = (rate max, rate at arrival, braking time, rate change limit).
SQuat &QuatApproachTowards(SQuat &out, const SQuat &current, const SVec4 &angularVelocity,
                           const SQuat &target, const SVec4 &angularVelocityTarget, float dt,
                           const SVec4 &limits, SVec4 *pAngularVelocity);
