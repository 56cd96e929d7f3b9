#include "ne/math/lu.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using mathtest::VecNear;

namespace {

struct SSmallCase
{
    const char *pszName;
    int n;
    std::vector<float> a;
    bool fOk;
    std::vector<int> perm;
    std::vector<float> lu; // empty: not checked
};

} // namespace

TEST(Lu, SmallMatricesPivotAsSpecified)
{
    const SSmallCase aCase[] = {
        {"swap", 2, {0, 1, 1, 0}, true, {1, 1}, {1, 0, 0, 1}},
        // The last pivot is replaced by tiny times its row's scale (1 / 2).
        {"rank one", 2, {1, 2, 2, 4}, false, {1, 1}, {2, 4, 0.5f, 0.005f}},
        {"tie goes to the later row", 2, {2, 1, 2, -1}, true, {1, 1}, {2, -1, 1, 2}},
        {"keeps row order", 2, {1, 1, 1, 2}, true, {0, 1}, {1, 1, 1, 1}},
        {"one by one", 1, {5}, true, {0}, {5}},
    };
    for (const SSmallCase &c : aCase) {
        SCOPED_TRACE(c.pszName);
        std::vector<float> lu(c.a.size());
        std::vector<int> perm(c.n, -7);
        EXPECT_EQ(LuDecompose(c.n, c.a.data(), 0.01f, lu.data(), perm.data()), c.fOk);
        EXPECT_EQ(perm, c.perm);
        for (size_t i = 0; i < c.lu.size(); ++i)
            EXPECT_NEAR(lu[i], c.lu[i], 1e-6f) << "element " << i;
    }

    float lu[4];
    int perm[2];
    const float a[] = {0, 1, 1, 0};
    ASSERT_TRUE(LuDecompose(2, a, 0.01f, lu, perm));
    const float b[] = {2, 3};
    float x[2];
    LuSolve(2, lu, perm, b, x);
    EXPECT_EQ(x[0], 3);
    EXPECT_EQ(x[1], 2);
    EXPECT_EQ(b[0], 2); // b is left alone

    const float a1[] = {5}, b1[] = {10};
    float lu1[1], x1[1];
    int perm1[1];
    ASSERT_TRUE(LuDecompose(1, a1, 0.01f, lu1, perm1));
    LuSolve(1, lu1, perm1, b1, x1);
    EXPECT_EQ(x1[0], 2);

    EXPECT_TRUE(LuDecompose(0, nullptr, 0.01f, nullptr, nullptr));
}

TEST(Lu, SolutionsSatisfyTheirSystems)
{
    mathtest::SRandom rnd(144);
    for (int n : {2, 3, 5, 8, 13, 24}) {
        for (int rep = 0; rep < 20; ++rep) {
            std::vector<float> a(n * n), b(n), x(n), lu(n * n);
            std::vector<int> perm(n);
            // Diagonally weighted, so that the systems are well conditioned.
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j)
                    a[i * n + j] = rnd.Float(-1, 1) + (i == j ? 3.0f * (rep % 2 ? 1 : -1) : 0.0f);
                b[i] = rnd.Float(-10, 10);
            }
            ASSERT_TRUE(LuDecompose(n, a.data(), 0.01f, lu.data(), perm.data()));
            for (int p : perm)
                EXPECT_TRUE(p >= 0 && p < n);
            LuSolve(n, lu.data(), perm.data(), b.data(), x.data());
            for (int i = 0; i < n; ++i) {
                double r = -b[i];
                for (int j = 0; j < n; ++j)
                    r += double(a[i * n + j]) * x[j];
                EXPECT_NEAR(r, 0.0, 1e-4) << "n " << n << " row " << i;
            }
        }
    }
}

TEST(Lu, SingularAndNonFiniteMatricesAreReportedWithPermutationInRange)
{
    struct SCase
    {
        const char *pszName;
        int n;
        std::vector<float> a;
    };
    const SCase aCase[] = {
        {"zero matrix", 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"zero row", 3, {1, 2, 3, 0, 0, 0, 4, 5, 7}},
        {"dependent rows", 3, {1, 2, 3, 2, 4, 6, 1, 0, 1}},
        {"nan entry", 2, {1, NAN, 0, 1}},
        {"nan pivot", 2, {NAN, 1, 1, 1}},
        {"infinite entry", 2, {1, 0, INFINITY, 1}},
    };
    for (const SCase &c : aCase) {
        SCOPED_TRACE(c.pszName);
        std::vector<float> lu(c.a.size());
        std::vector<int> perm(c.n, -7);
        EXPECT_FALSE(LuDecompose(c.n, c.a.data(), 0.01f, lu.data(), perm.data()));
        for (int p : perm)
            EXPECT_TRUE(p >= 0 && p < c.n) << p;
    }
}

TEST(Lu, InverseTransformPointUndoesTheFrame)
{
    const SVec4 p = {3, 8, 15, 7};
    SVec4 out;
    EXPECT_EQ(InverseTransformPoint3x4(nullptr, &out, &p), &out);
    EXPECT_TRUE(VecNear(out, p, 0));

    const SXform scaled = {{{2, 0, 0, 9}, {0, 3, 0, 9}, {0, 0, 4, 9}, {1, 2, 3, 9}}};
    InverseTransformPoint3x4(&scaled, &out, &p);
    EXPECT_TRUE(VecNear(out, {1, 2, 3, 1}, 1e-6f));

    // Sheared frames invert too: the local point maps back to p.
    mathtest::SRandom rnd(1441);
    for (int i = 0; i < 50; ++i) {
        SXform m;
        for (int r = 0; r < 3; ++r)
            m.row[r] = rnd.Vec(-2, 2, 0);
        m.row[3] = rnd.Vec(-10, 10, 1);
        const float det = Dot3(Cross(m.row[0], m.row[1]), m.row[2]);
        if (std::fabs(det) < 0.1f)
            continue;
        const SVec4 q = rnd.Vec(-10, 10, 1);
        InverseTransformPoint3x4(&m, &out, &q);
        EXPECT_EQ(out.w, 1.0f);
        EXPECT_TRUE(VecNear(SXform::TransformPoint(out, m), q, 2e-3f, 3));
    }

    // A collapsed frame has no inverse: a finite answer, not NaN.
    const SXform flat = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {1, 2, 3, 1}}};
    InverseTransformPoint3x4(&flat, &out, &p);
    EXPECT_TRUE(VecNear(out, g_vecOrigin, 0));
}
