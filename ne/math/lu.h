#pragma once

struct SVec4;
struct SXform;

// Dense n x n systems in single precision, matrices by rows (element (i, j)
// at i * n + j). The decomposition holds U on and above the diagonal and the
// multipliers of the unit lower factor below it, rows in pivoted order; perm
// entry j is the row exchanged with row j at step j.

// False when the matrix is singular or nearly so: some scaled pivot
// |pivot| / (largest magnitude of its row) was not above tiny (that pivot is
// then replaced by tiny times its row's scale), or the input is not finite.
// a and lu are separate buffers of n * n floats; perm holds n ints, always
// within 0 .. n - 1. The row scales live on the calling thread's scratch stack.
bool LuDecompose(int n, const float *a, float tiny, float *lu, int *perm);
// Solves a x = b with LuDecompose's output; b and x are separate buffers.
void LuSolve(int n, const float *lu, const int *perm, const float *b, float *x);

// p expressed in frame (the inverse of p.x r0 + p.y r1 + p.z r2 + t, w = 1);
// p copied unchanged without a frame. A frame whose 3x3 part is singular
// gives the local origin (0, 0, 0, 1). Returns out.
SVec4 *InverseTransformPoint3x4(const SXform *frame, SVec4 *out, const SVec4 *p);
