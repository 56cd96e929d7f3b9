#pragma once

#include "ne/math/vec.h"

// Procedural noise of a four-dimensional point (a position and, usually, a time in w), in
// float4 arithmetic. Pure functions over constant tables; any thread.

// Gradient noise; 0 at every lattice point, no final scaling.
float PerlinNoise4D(const SVec4 &p);
// Simplex noise, roughly in [-1, 1]; 0 at the origin.
float SimplexNoise4D(const SVec4 &p);
// The per-component gradient-weighted simplex sum.
SVec4 SimplexNoiseGrad4D(const SVec4 &p);
// A curl vector from three offset simplex gradients; w = 0.
SVec4 ComputeNoiseCurl(const SVec4 &p);

// Scalar references of the four, one component at a time; the float4 forms match them
// within rounding.
float PerlinNoise4DRef(const SVec4 &p);
float SimplexNoise4DRef(const SVec4 &p);
SVec4 SimplexNoiseGrad4DRef(const SVec4 &p);
SVec4 ComputeNoiseCurlRef(const SVec4 &p);
