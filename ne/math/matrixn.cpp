#include "ne/math/matrixn.h"

#include <cmath>
#include <utility>

namespace {

// Pivots smaller than this leave the matrix treated as singular.
constexpr float s_flPivotMin = 1e-9f;
constexpr float s_flDiagonalMin = 1e-30f;

void SwapRows(int n, float *a, int i, int j)
{
    for (int k = 0; k < n; ++k)
        std::swap(a[i * n + k], a[j * n + k]);
}

// row i -= f * row j
void SubtractRow(int n, float *a, int i, int j, float f)
{
    for (int k = 0; k < n; ++k)
        a[i * n + k] -= f * a[j * n + k];
}

} // namespace

bool InvertMatrix(int n, float *a, float *out)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out[i * n + j] = i == j ? 1.0f : 0.0f;

    // Forward: clear below the diagonal, pivoting on the largest magnitude.
    for (int col = 0; col < n; ++col) {
        int iPivot = col;
        float flBest = std::fabs(a[col * n + col]);
        for (int i = col + 1; i < n; ++i) {
            const float fl = std::fabs(a[i * n + col]);
            if (fl > flBest) {
                flBest = fl;
                iPivot = i;
            }
        }
        // Written so that a NaN pivot also fails.
        if (!(flBest >= s_flPivotMin))
            return false;
        if (iPivot != col) {
            SwapRows(n, a, iPivot, col);
            SwapRows(n, out, iPivot, col);
        }
        const float flPivot = a[col * n + col];
        for (int i = col + 1; i < n; ++i) {
            const float f = a[i * n + col] / flPivot;
            SubtractRow(n, a, i, col, f);
            SubtractRow(n, out, i, col, f);
        }
    }

    // Backward: clear above the diagonal, then scale every row to a unit diagonal.
    for (int col = n - 1; col > 0; --col) {
        const float flPivot = a[col * n + col];
        for (int i = 0; i < col; ++i) {
            const float f = a[i * n + col] / flPivot;
            SubtractRow(n, a, i, col, f);
            SubtractRow(n, out, i, col, f);
        }
    }
    for (int i = 0; i < n; ++i) {
        const float flDiag = a[i * n + i];
        if (!(std::fabs(flDiag) >= s_flDiagonalMin))
            return false;
        const float r = 1.0f / flDiag;
        for (int k = 0; k < n; ++k)
            out[i * n + k] *= r;
    }
    return true;
}
