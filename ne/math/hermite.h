#pragma once

struct SVec4;

// One cubic Hermite segment of duration D (> 0) from value p0 with velocity
// m0 to p1 with velocity m1, at time t from its start; t is not clamped, so
// times outside [0, D] extrapolate. The rate c scales the time axis: the
// velocity once, the acceleration twice. All four lanes are combined alike.
// Writes each output that is not null; returns pAcc.
SVec4 *EvalCubicHermite(float D, float t, float c, const SVec4 *p0, const SVec4 *m0, const SVec4 *p1,
                        const SVec4 *m1, SVec4 *pPos, SVec4 *pVel, SVec4 *pAcc);

// The same segment for one value: the position, and the velocity and acceleration when
// their outputs are not null.
float EvalCubicHermiteScalar(float D, float t, float c, float p0, float m0, float p1, float m1, float *pVel,
                             float *pAcc);
