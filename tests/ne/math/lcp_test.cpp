#include "ne/math/lcp.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// w = b + A x.
std::vector<float> Residuals(int n, const float *a, const float *b, const float *x)
{
    std::vector<float> w(b, b + n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            w[i] += a[i * n + j] * x[j];
    return w;
}

} // namespace

TEST(LcpSolver, SingleRowExamples)
{
    struct SCase
    {
        float a, b, hi, x, w;
    };
    const SCase aCase[] = {
        {2, -2, FLT_MAX, 1, 0},
        {2, -2, 0.5f, 0.5f, -1},           // held at the upper bound
        {2, -0.005f, FLT_MAX, 0, -0.005f}, // above the pick threshold: left alone
        {2, 3, FLT_MAX, 0, 3},
    };
    for (const SCase &c : aCase) {
        float x = -7;
        SolveBoxedLcp(1, &c.a, &c.b, 0.0f, c.hi, &x);
        EXPECT_NEAR(x, c.x, 1e-6f) << c.b << " " << c.hi;
        EXPECT_NEAR(Residuals(1, &c.a, &c.b, &x)[0], c.w, 1e-6f);
    }
}

TEST(LcpSolver, DependentRowsAreDroppedFromTheActiveBlock)
{
    // Row 2 is the sum of rows 0 and 1: the three can never be active together.
    const float a[] = {1, 0, 1, 0, 1, 1, 1, 1, 2};
    const float b[] = {-2, -2, -3};
    float x[3];
    SolveBoxedLcp(3, a, b, 0.0f, FLT_MAX, x);
    EXPECT_NEAR(x[0], 2.0f, 1e-5f);
    EXPECT_NEAR(x[1], 2.0f, 1e-5f);
    EXPECT_NEAR(x[2], 0.0f, 1e-5f);
    const std::vector<float> w = Residuals(3, a, b, x);
    EXPECT_NEAR(w[0], 0.0f, 1e-5f);
    EXPECT_NEAR(w[1], 0.0f, 1e-5f);
    EXPECT_NEAR(w[2], 1.0f, 1e-5f);
}

TEST(LcpSolver, RandomPositiveDefiniteProblemsAreComplementary)
{
    std::mt19937 gen(11122);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    for (int iCase = 0; iCase < 300; ++iCase) {
        const int n = 1 + iCase % 8;
        const float hi = iCase % 2 ? FLT_MAX : 1.5f;
        // A = G G^T + 0.1 I, symmetric positive definite.
        std::vector<float> g(n * n), a(n * n), b(n), x(n);
        for (float &v : g)
            v = uni(gen);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                float s = i == j ? 0.1f : 0.0f;
                for (int k = 0; k < n; ++k)
                    s += g[i * n + k] * g[j * n + k];
                a[i * n + j] = s;
            }
            b[i] = 3 * uni(gen);
        }
        SolveBoxedLcp(n, a.data(), b.data(), 0.0f, hi, x.data());
        const std::vector<float> w = Residuals(n, a.data(), b.data(), x.data());
        for (int i = 0; i < n; ++i) {
            EXPECT_GE(x[i], -1e-5f) << iCase << " row " << i;
            EXPECT_LE(x[i], hi + 1e-5f) << iCase << " row " << i;
            if (x[i] < hi - 1e-4f) {
                EXPECT_GE(w[i], -0.0101f) << iCase << " row " << i;
            }
            if (x[i] > 1e-4f && x[i] < hi - 1e-4f) {
                EXPECT_NEAR(w[i], 0.0f, 1e-3f) << iCase << " row " << i;
            }
            if (x[i] >= hi - 1e-4f) {
                EXPECT_LE(w[i], 1e-3f) << iCase << " row " << i;
            }
        }
    }
}
