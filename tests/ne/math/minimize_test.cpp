#include "ne/core/allocstack.h"
#include "ne/math/minimize.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

class CFunc1 final : public CSampledFunc
{
public:
    explicit CFunc1(std::function<float(float)> fn) : m_fn(std::move(fn)) {}
    float Eval(float x) override
    {
        ++m_cEval;
        return m_fn(x);
    }
    std::function<float(float)> m_fn;
    int m_cEval = 0;
};

class CFuncLex1 final : public CSampledFuncLex
{
public:
    explicit CFuncLex1(std::function<void(float, float *)> fn) : m_fn(std::move(fn)) {}
    void Eval(float x, float *aOut) override { m_fn(x, aOut); }
    std::function<void(float, float *)> m_fn;
};

class CFuncN final : public CSimplexFunc
{
public:
    explicit CFuncN(std::function<float(const float *)> fn) : m_fn(std::move(fn)) {}
    float Eval(const float *a) override { return m_fn(a); }
    std::function<float(const float *)> m_fn;
};

class CFuncLexN final : public CSimplexFuncLex
{
public:
    explicit CFuncLexN(std::function<void(const float *, float *)> fn) : m_fn(std::move(fn)) {}
    void Eval(const float *a, float *aOut) override { m_fn(a, aOut); }
    std::function<void(const float *, float *)> m_fn;
};

} // namespace

TEST(GoldenSection, FindsTheMinimumFromAnyStart)
{
    struct SCase
    {
        const char *psz;
        std::function<float(float)> fn;
        float x, d, expected, tol;
    };
    const SCase aCase[] = {
        {"parabola at 3", [](float x) { return (x - 3) * (x - 3); }, 0.0f, 1.0f, 3.0f, 1e-4f * 3},
        {"far below the start", [](float x) { return (x + 50) * (x + 50); }, 0.0f, 1.0f, -50.0f, 1e-4f * 50},
        {"kink", [](float x) { return std::fabs(x - 0.5f); }, 2.0f, 0.25f, 0.5f, 1e-4f},
        {"cosine from above", [](float x) { return std::cos(x); }, 4.0f, 0.5f, 3.1415927f, 1e-3f},
        {"negative gap", [](float x) { return (x - 3) * (x - 3); }, 0.0f, -1.0f, 3.0f, 1e-4f * 3},
    };
    for (const SCase &c : aCase) {
        CFunc1 f(c.fn);
        float x = NAN, cost = NAN;
        CSampledFunc::GoldenSectionMinimize(f, c.x, c.d, &x, &cost);
        EXPECT_NEAR(x, c.expected, c.tol) << c.psz;
        EXPECT_EQ(cost, c.fn(x)) << c.psz;
    }
}

TEST(GoldenSection, DegenerateGapsEndWithoutHanging)
{
    CFunc1 fall([](float x) { return -x; });
    float x;
    CSampledFunc::GoldenSectionMinimize(fall, 0.0f, 1.0f, &x, nullptr);
    EXPECT_GT(x, 1e30f);

    CFunc1 bowl([](float x) { return x * x; });
    CSampledFunc::GoldenSectionMinimize(bowl, 2.0f, INFINITY, &x, nullptr);
    EXPECT_LT(bowl.m_cEval, 2000);

    CFunc1 zeroGap([](float x) { return x * x; });
    CSampledFunc::GoldenSectionMinimize(zeroGap, 2.0f, 0.0f, &x, nullptr);
    EXPECT_EQ(x, 2.0f);
}

TEST(GoldenSection, VectorCostDecidesByItsFirstDifferingComponent)
{
    // Flat first component over [0.5, 1.5]; the second picks 1.2 within it.
    CFuncLex1 f([](float x, float *a) {
        a[0] = std::fmax(0.0f, std::fabs(x - 1.0f) - 0.5f);
        a[1] = (x - 1.2f) * (x - 1.2f);
    });
    float x = NAN, aCost[2] = {NAN, NAN};
    ASSERT_TRUE(CSampledFunc::RefineBracket(f, 2, 0.0f, 1.0f, &x, aCost));
    EXPECT_NEAR(x, 1.2f, 1e-3f);
    EXPECT_EQ(aCost[0], 0.0f);
    EXPECT_LT(aCost[1], 1e-6f);

    EXPECT_FALSE(CSampledFunc::RefineBracket(f, 0, 0.0f, 1.0f, &x, aCost));
    EXPECT_FALSE(CSampledFunc::RefineBracket(f, 17, 0.0f, 1.0f, &x, aCost));
}

TEST(Simplex, ConvergesOnSmoothCosts)
{
    CFuncN bowl([](const float *a) {
        return (a[0] - 1) * (a[0] - 1) + 2 * (a[1] + 2) * (a[1] + 2) + (a[2] - 0.5f) * (a[2] - 0.5f);
    });
    const float aStart[3] = {0, 0, 0}, aStep[3] = {1, 1, 1};
    float aPoint[3], cost;
    CSimplex::Minimize(bowl, 3, aStart, aStep, 1e-9f, 5000, aPoint, &cost);
    EXPECT_NEAR(aPoint[0], 1.0f, 1e-3f);
    EXPECT_NEAR(aPoint[1], -2.0f, 1e-3f);
    EXPECT_NEAR(aPoint[2], 0.5f, 1e-3f);
    EXPECT_LT(cost, 1e-5f);

    CFuncN rosenbrock([](const float *a) {
        const float u = 1 - a[0], v = a[1] - a[0] * a[0];
        return u * u + 100 * v * v;
    });
    const float aStart2[2] = {-1.2f, 1.0f}, aStep2[2] = {0.5f, 0.5f};
    CSimplex::Minimize(rosenbrock, 2, aStart2, aStep2, 1e-10f, 20000, aPoint, &cost);
    EXPECT_NEAR(aPoint[0], 1.0f, 2e-2f);
    EXPECT_NEAR(aPoint[1], 1.0f, 4e-2f);
}

TEST(Simplex, OneIterationReturnsTheBestStartingRow)
{
    int cEval = 0;
    CFuncN f([&](const float *a) {
        ++cEval;
        return a[0] * a[0] + (a[1] - 2) * (a[1] - 2);
    });
    const float aStart[2] = {0, 0}, aStep[2] = {1, 2};
    float aPoint[2], cost;
    CSimplex::Minimize(f, 2, aStart, aStep, 0.0f, 1, aPoint, &cost);
    EXPECT_EQ(aPoint[0], 0.0f);
    EXPECT_EQ(aPoint[1], 2.0f);
    EXPECT_EQ(cost, 0.0f);
    EXPECT_EQ(cEval, 3);
}

TEST(Simplex, LexicographicCostMinimisesTheSecondComponentOnTheFirstsPlateau)
{
    // First component zero inside a disc of radius 0.5 about (1, 1); the
    // second is least at (1.3, 0.8), inside the disc.
    CFuncLexN f([](const float *a, float *aOut) {
        const float dx = a[0] - 1, dy = a[1] - 1;
        aOut[0] = std::fmax(0.0f, dx * dx + dy * dy - 0.25f);
        aOut[1] = (a[0] - 1.3f) * (a[0] - 1.3f) + (a[1] - 0.8f) * (a[1] - 0.8f);
    });
    const float aStart[2] = {-2, 3}, aStep[2] = {1, 1};
    float aPoint[2], aCost[2];
    CSimplex::MinimizeLex(f, 2, 2, aStart, aStep, 1e-9f, 5000, aPoint, aCost);
    EXPECT_NEAR(aPoint[0], 1.3f, 1e-3f);
    EXPECT_NEAR(aPoint[1], 0.8f, 1e-3f);
    EXPECT_EQ(aCost[0], 0.0f);
}

TEST(Simplex, ClosesItsScratchFrameAndToleratesNoVariables)
{
    CAllocStack *pstack = PAllocStack();
    ASSERT_NE(pstack, nullptr);
    pstack->PushMark();
    const int cMark = pstack->CMark();
    CFuncN f([](const float *) { return 7.0f; });
    float cost = 0;
    CSimplex::Minimize(f, 0, nullptr, nullptr, 1e-6f, 10, nullptr, &cost);
    EXPECT_EQ(cost, 7.0f);
    CFuncN bowl([](const float *a) { return a[0] * a[0]; });
    const float x0 = 3, step = 1;
    CSimplex::Minimize(bowl, 1, &x0, &step, 1e-6f, 100, nullptr, nullptr);
    EXPECT_EQ(pstack->CMark(), cMark);
    pstack->PopMark();
}
