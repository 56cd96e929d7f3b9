#include "ne/math/lcp.h"

#include "ne/core/allocstack.h"
#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/math/lu.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// A row is driven only while its residual is below this.
constexpr float s_flPickBelow = -0.01f;
// Pivots at most this large relative to their row make the active block singular.
constexpr float s_flPivotTol = 0.01f;
// Changes smaller than this do not limit a step.
constexpr float s_flRatioMin = 1e-4f;
constexpr int s_cStepMax = 10;
constexpr int s_cSingularBudget = 5;

enum rowk : int
{
    ROWK_Candidate,
    ROWK_Active,
    ROWK_Lower,
    ROWK_Upper,
    ROWK_GivenUp,
};

// What limited a step of a pivot.
enum stepk : int
{
    STEPK_Full,       // the whole step: the active rows reached w = 0
    STEPK_LowerToAct, // a row held at lo started to push back
    STEPK_ActToLower, // an active row reached lo
    STEPK_UpperToAct, // a row held at hi started to pull
    STEPK_ActToUpper, // an active row reached hi
};

struct SLcp
{
    int n;
    const float *a; // n x n, by rows
    float lo, hi;
    float *x;   // n impulses
    float *w;   // n residuals
    float *dw;  // n residual changes of the current step
    int *rowk;  // n row states
    int *aiAct; // active rows in the order they joined
    int cAct;
    int cBudget; // singular blocks still answered by dropping another row

    // Work of the dense solve, cAct x cAct at most n x n.
    float *m;
    float *lu;
    float *rhs;
    float *dx;
    int *perm;
};

void *PvScratch(uint64_t cb)
{
    return PvAllocFrom(cb, PAllocStack());
}

void RemoveActive(SLcp &s, int iRow)
{
    int c = 0;
    for (int i = 0; i < s.cAct; ++i)
        if (s.aiAct[i] != iRow)
            s.aiAct[c++] = s.aiAct[i];
    s.cAct = c;
}

void AddActive(SLcp &s, int iRow)
{
    s.rowk[iRow] = ROWK_Active;
    s.aiAct[s.cAct++] = iRow;
}

// Brings row d into the active set and steps until the active rows are
// balanced again: 0 done, 1 no settling within the step limit, 2 the driving
// row itself had to be dropped.
int Pivot(SLcp &s, int d)
{
    const int n = s.n;
    AddActive(s, d);
    int result = 0;
    for (int cStep = 0; cStep < s_cStepMax; ++cStep) {
        const int k = s.cAct;
        for (int ia = 0; ia < k; ++ia)
            for (int ib = 0; ib < k; ++ib)
                s.m[ia * k + ib] = s.a[s.aiAct[ia] * n + s.aiAct[ib]];

        if (!LuDecompose(k, s.m, s_flPivotTol, s.lu, s.perm)) {
            // Singular block: drop one row. The driving row counts below the
            // others while the budget lasts and above them afterwards; among
            // equals the earliest active row goes.
            --s.cBudget;
            int q = d;
            if (s.cBudget >= 0) {
                for (int ia = 0; ia < k; ++ia) {
                    if (s.aiAct[ia] != d) {
                        q = s.aiAct[ia];
                        break;
                    }
                }
            }
            for (int i = 0; i < n; ++i)
                s.w[i] -= s.a[i * n + q] * s.x[q];
            s.x[q] = 0.0f;
            RemoveActive(s, q);
            s.rowk[q] = ROWK_Candidate;
            if (q == d)
                result = 2;
            cStep = -1;
            continue;
        }

        for (int ia = 0; ia < k; ++ia)
            s.rhs[ia] = -s.w[s.aiAct[ia]];
        LuSolve(k, s.lu, s.perm, s.rhs, s.dx);
        for (int i = 0; i < n; ++i) {
            float fl = 0.0f;
            for (int ia = 0; ia < k; ++ia)
                fl += s.a[i * n + s.aiAct[ia]] * s.dx[ia];
            s.dw[i] = fl;
        }

        // Ratio test: the largest part of the step that keeps every row valid.
        float t = 1.0f;
        int kind = STEPK_Full;
        int iLimit = -1;
        for (int ia = 0; ia < k; ++ia) {
            const int i = s.aiAct[ia];
            const float d_x = s.dx[ia];
            if (d_x > s_flRatioMin && s.hi != FLT_MAX) {
                const float tc = (s.hi - s.x[i]) / d_x;
                if (tc < t) {
                    t = tc;
                    kind = STEPK_ActToUpper;
                    iLimit = i;
                }
            } else if (d_x < -s_flRatioMin && s.lo != -FLT_MAX) {
                const float tc = (s.lo - s.x[i]) / d_x;
                if (tc < t) {
                    t = tc;
                    kind = STEPK_ActToLower;
                    iLimit = i;
                }
            }
        }
        for (int i = 0; i < n; ++i) {
            if (s.rowk[i] == ROWK_Lower && s.dw[i] <= -s_flRatioMin) {
                const float tc = -s.w[i] / s.dw[i];
                if (tc < t) {
                    t = tc;
                    kind = STEPK_LowerToAct;
                    iLimit = i;
                }
            } else if (s.rowk[i] == ROWK_Upper && s.dw[i] >= s_flRatioMin) {
                const float tc = -s.w[i] / s.dw[i];
                if (tc < t) {
                    t = tc;
                    kind = STEPK_UpperToAct;
                    iLimit = i;
                }
            }
        }
        if (t < 0.0f)
            t = 0.0f;

        for (int i = 0; i < n; ++i)
            s.w[i] += t * s.dw[i];
        for (int ia = 0; ia < k; ++ia)
            s.x[s.aiAct[ia]] += t * s.dx[ia];

        switch (kind) {
        case STEPK_Full:
            return result;
        case STEPK_LowerToAct:
        case STEPK_UpperToAct:
            AddActive(s, iLimit);
            break;
        case STEPK_ActToLower:
        case STEPK_ActToUpper:
            RemoveActive(s, iLimit);
            s.rowk[iLimit] = kind == STEPK_ActToLower ? ROWK_Lower : ROWK_Upper;
            s.x[iLimit] = kind == STEPK_ActToLower ? s.lo : s.hi;
            if (iLimit == d)
                return result;
            break;
        }
    }
    return result ? result : 1;
}

} // namespace

void SolveBoxedLcp(int n, const float *a, const float *b, float lo, float hi, float *x)
{
    if (n <= 0)
        return;
    CAllocStackFrame frame;

    SLcp s = {};
    s.n = n;
    s.a = a;
    s.lo = lo;
    s.hi = hi;
    const uint64_t cbRow = uint64_t(n) * sizeof(float);
    s.x = static_cast<float *>(PvScratch(cbRow));
    s.w = static_cast<float *>(PvScratch(cbRow));
    s.dw = static_cast<float *>(PvScratch(cbRow));
    s.dx = static_cast<float *>(PvScratch(cbRow));
    s.rhs = static_cast<float *>(PvScratch(cbRow));
    s.m = static_cast<float *>(PvScratch(cbRow * uint64_t(n)));
    s.lu = static_cast<float *>(PvScratch(cbRow * uint64_t(n)));
    s.rowk = static_cast<int *>(PvScratch(uint64_t(n) * sizeof(int)));
    s.aiAct = static_cast<int *>(PvScratch(uint64_t(n) * sizeof(int)));
    s.perm = static_cast<int *>(PvScratch(uint64_t(n) * sizeof(int)));
    s.cBudget = s_cSingularBudget;
    for (int i = 0; i < n; ++i) {
        s.x[i] = 0.0f;
        s.w[i] = b[i];
        s.rowk[i] = ROWK_Candidate;
    }

    // Drive the candidate with the most negative residual until none is left
    // below the threshold.
    for (;;) {
        int iPick = -1;
        float flBest = s_flPickBelow;
        for (int i = 0; i < n; ++i) {
            if (s.rowk[i] == ROWK_Candidate && s.w[i] < flBest) {
                flBest = s.w[i];
                iPick = i;
            }
        }
        if (iPick < 0)
            break;
        if (Pivot(s, iPick) == 2)
            s.rowk[iPick] = ROWK_GivenUp;
    }

    std::memcpy(x, s.x, cbRow);
}
