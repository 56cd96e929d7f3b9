#pragma once

#include "ne/math/vec.h"

struct SXform;

// Plain scalar forms of the SIMD paths, with correctly rounded square roots
// and divisions. Tests compare the SIMD results against them; the benchmark
// measures against them.
namespace mathref {

float Length(const SVec4 &v);
SVec4 Normalize(const SVec4 &v, const SVec4 &vecFallback);
SVec4 Cross(const SVec4 &a, const SVec4 &b);
void Multiply(SXform &out, const SXform &a, const SXform &b);
// Cofactor expansion of the full four-by-four matrix.
void Inverse(SXform &out, const SXform &m);
SVec4 TransformPoint(const SVec4 &p, const SXform &m);

} // namespace mathref
