#pragma once

#include "ne/math/vec.h"

struct SApproachParams;

// Heading (yaw) is atan2(y, x), counter-clockwise about +z seen from above;
// elevation (pitch) is atan2(z, |xy|), positive upwards.

// Vector to angles; null outputs are skipped.
void YawPitchFromVec(const SVec4 &v, float *pYaw, float *pPitch);
void YawLenFromVec(const SVec4 &v, float *pYaw, float *pLengthXY, float *pZ);
void YawPitchLenFromVec(const SVec4 &v, float *pYaw, float *pPitch, float *pLength);
// (yaw, pitch, length, length), not wrapped.
void YawPitchLenPack(SVec4 &out, const SVec4 &v);
// (0, -pitch, yaw, yaw): Euler angles that turn +x onto v's direction.
void YawPitchVec(SVec4 &out, const SVec4 &v);
// Each lane wrapped; w repeats the wrapped z.
void EulerFromVecWrapped(SVec4 &out, const SVec4 &angles);

// Angles to vector.
void VecFromYaw(SVec4 &out, float yaw, float length, float z);
void VecFromYawPitch(SVec4 &out, float yaw, float pitch, float length);
// angles = (yaw, pitch, length).
void VecFromEuler(SVec4 &out, const SVec4 &angles);

// Arcs: lanes x and y hold the start and end angle.
void ArcFromRange(SVec4 &out, const SVec4 &range);
void ArcRecentre(SVec4 &out, const SVec4 &range, float reference);

// Angles between vectors and perpendiculars. Angles in [0, pi].
float AngleBetweenUnitVectors(const SVec4 &a, const SVec4 &b, SVec4 *pAxis);
float AngleBetweenVectors(const SVec4 &a, const SVec4 &b, SVec4 *pAxis);
// A unit vector perpendicular to v (no zero guard: v = 0 gives NaN).
void PerpendicularVector(SVec4 &out, const SVec4 &v);
// (p1, p2, v) completes v to a right-handed frame for a unit v.
void PerpendicularBasis(const SVec4 &v, SVec4 &p1, SVec4 &p2);

// Rotation and approach steps (lane x of the SVec4 factors is read).
void RotateVecByScaledAngle(SVec4 &out, const SVec4 &p, const SVec4 &q, const SVec4 &factor);
void VecSlerp(SVec4 &out, const SVec4 &a, const SVec4 &b, const SVec4 &t);
void RotateVecApproach(SVec4 &out, const SVec4 &current, const SVec4 &target, float dt,
                       const SApproachParams &params);
void MovePointApproach(SVec4 &out, const SVec4 &current, const SVec4 &target, float dt,
                       const SApproachParams &params, SVec4 *pVelocity);
void MovePointApproachDamped(SVec4 &out, const SVec4 &current, const SVec4 &velocity, const SVec4 &target,
                             float dt, const SApproachParams &params, SVec4 *pVelocity);
