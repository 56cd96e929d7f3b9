#pragma once

// Square float matrices of any size, stored by rows.

// Gauss-Jordan elimination with partial pivoting. Works in place on a (the
// caller passes a copy, which is destroyed); out (n x n) starts as the
// identity and holds the inverse on success. False when a pivot's magnitude
// falls below 1e-9 or a final diagonal below 1e-30.
bool InvertMatrix(int n, float *a, float *out);
