#pragma once

// Boxed linear complementarity problem on a dense matrix: find x with, for
// every row i of w = b + A x, either lo < x_i < hi and w_i = 0, or x_i = lo
// and w_i >= 0, or x_i = hi and w_i <= 0. A is n x n by rows; lo and hi apply
// to every row (3.4028235e38 = no upper bound). Rows whose residual stays
// above -0.01 are left where they are. Work memory lives in one frame on the
// calling thread's scratch stack; any thread may call it.
void SolveBoxedLcp(int n, const float *a, const float *b, float lo, float hi, float *x);
