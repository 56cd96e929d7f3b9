#include "ne/math/bounds.h"
#include "ne/math/occlusiongrid.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kcColumn = 14; // not a multiple of four: the last group is padded
constexpr int kcRow = 9;
constexpr int kcGroupPerRow = 4;
constexpr float kflFocal = 6.0f;

// A camera at the eye looking along +y; a cell is one unit of the projected plane.
struct SGridFixture
{
    std::vector<SVec4> m_aCell = std::vector<SVec4>(kcRow * kcGroupPerRow, SVec4{0, 0, 0, 0});
    SOcclusionGrid m_grid = {};

    SGridFixture()
    {
        m_grid.pCells = m_aCell.data();
        m_grid.nMaxX = kcColumn - 1;
        m_grid.nMaxY = kcRow - 1;
        m_grid.nRowStride4 = kcGroupPerRow;
        m_grid.aProj[0] = {kflFocal, 0, 0, 0};
        m_grid.aProj[1] = {kcColumn / 2.0f, kcRow / 2.0f, 1, 1};
        m_grid.aProj[2] = {0, -kflFocal, 0, 0};
        m_grid.aProj[3] = {0, 0, 0, 0};
        m_grid.vEye = {100, 50, 10, 1};
    }
    // A transform dy ahead of the eye.
    SXform XfAhead(float dy) const
    {
        SXform xf = g_xformIdentity;
        xf.row[3] = m_grid.vEye + SVec4{0, dy, 0, 0};
        return xf;
    }
    struct SProjected
    {
        int x0, x1, y0, y1;
        float depth;
    };
    SProjected Project(const SAabb &box, const SXform &xf) const
    {
        SProjected p;
        Grid2DProjectBox(box, xf, m_grid, &p.x0, &p.x1, &p.y0, &p.y1, &p.depth);
        return p;
    }
    float &Cell(int x, int y) { return (&m_aCell[y * kcGroupPerRow].x)[x]; }
    void Fill(float v)
    {
        for (int y = 0; y < kcRow; ++y)
            for (int x = 0; x < kcColumn; ++x)
                Cell(x, y) = v;
    }
};

// The reference: corners projected one by one in double precision.
struct SRefProjection
{
    int x0, x1, y0, y1;
    double depth;
    bool fAmbiguous; // a corner lies so close to a cell edge that estimates may round either way
};

SRefProjection RefProject(const SAabb &box, const SXform &xf, const SOcclusionGrid &grid)
{
    double mn[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, mx[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX}, wMin = DBL_MAX;
    bool fAmbiguous = false;
    for (int i = 0; i < 8; ++i) {
        const SVec4 local = {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                             (i & 4) ? box.max.z : box.min.z, 1};
        const SVec4 world = SXform::TransformPoint(local, xf);
        const double p[3] = {double(world.x) - grid.vEye.x, double(world.y) - grid.vEye.y,
                             double(world.z) - grid.vEye.z};
        double clip[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const float *pr = &grid.aProj[3].x;
            clip[k] = pr[k];
            for (int j = 0; j < 3; ++j)
                clip[k] += p[j] * (&grid.aProj[j].x)[k];
        }
        for (int k = 0; k < 2; ++k) {
            const double v = clip[k] / clip[3];
            mn[k] = std::min(mn[k], v);
            mx[k] = std::max(mx[k], v);
            if (std::fabs(v - std::round(v)) < 1e-3)
                fAmbiguous = true;
        }
        wMin = std::min(wMin, clip[3]);
    }
    auto cell = [](double v, int iMax) { return int(std::clamp(v, 0.0, double(iMax))); };
    return {cell(mn[0], grid.nMaxX),
            cell(mx[0], grid.nMaxX),
            cell(mn[1], grid.nMaxY),
            cell(mx[1], grid.nMaxY),
            wMin,
            fAmbiguous};
}

TEST(OcclusionGrid, NoGridCountsAsVisibleButNotAsFractionVisible)
{
    const SAabb box = {{-1, -1, -1, 1}, {1, 1, 1, 1}};
    EXPECT_TRUE(Grid2DSampleBox(box, g_xformIdentity, nullptr));
    EXPECT_FALSE(Grid2DSampleBoxFraction(0.5f, box, g_xformIdentity, nullptr));
    SOcclusionGrid grid = {};
    EXPECT_TRUE(Grid2DSampleBox(box, g_xformIdentity, &grid));
    EXPECT_FALSE(Grid2DSampleBoxFraction(0.5f, box, g_xformIdentity, &grid));
}

TEST(OcclusionGrid, BoxStraddlingEyePlaneIsVisibleInBothTests)
{
    SGridFixture fx;
    fx.Fill(-1.0f);
    SXform xf = g_xformIdentity;
    xf.row[3] = fx.m_grid.vEye; // box around the eye
    const SAabb box = {{-1, -1, -1, 1}, {1, 1, 1, 1}};
    EXPECT_TRUE(Grid2DSampleBox(box, xf, &fx.m_grid));
    EXPECT_TRUE(Grid2DSampleBoxFraction(1.0f, box, xf, &fx.m_grid));
}

TEST(OcclusionGrid, BoxOffGridToTheLeftTestsColumnZeroOnly)
{
    SGridFixture fx;
    fx.Fill(1.0f); // every cell occludes everything beyond depth 1
    SXform xf = g_xformIdentity;
    xf.row[3] = fx.m_grid.vEye + SVec4{-500, 20, 0, 0};
    const SAabb box = {{-1, -1, -1, 1}, {1, 1, 1, 1}};
    int x0, x1, y0, y1;
    float depth;
    Grid2DProjectBox(box, xf, fx.m_grid, &x0, &x1, &y0, &y1, &depth);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 0);
    EXPECT_FALSE(Grid2DSampleBox(box, xf, &fx.m_grid));
    fx.Cell(1, y0) = 1e9f;
    EXPECT_FALSE(Grid2DSampleBox(box, xf, &fx.m_grid));
    fx.Cell(0, y0) = 1e9f;
    EXPECT_TRUE(Grid2DSampleBox(box, xf, &fx.m_grid));
}

TEST(OcclusionGrid, EqualDepthIsNotInFront)
{
    SGridFixture fx;
    const SXform xf = fx.XfAhead(20);
    const SAabb box = {{-1, -2, -1, 1}, {1, 2, 1, 1}};
    const SGridFixture::SProjected p = fx.Project(box, xf);
    fx.Fill(p.depth);
    EXPECT_FALSE(Grid2DSampleBox(box, xf, &fx.m_grid));
    fx.Cell(p.x1, p.y1) = std::nextafter(p.depth, FLT_MAX);
    EXPECT_TRUE(Grid2DSampleBox(box, xf, &fx.m_grid));
}

TEST(OcclusionGrid, FractionNeedsOneCellAtZeroAndAllAtOne)
{
    SGridFixture fx;
    const SXform xf = fx.XfAhead(10);
    const SAabb box = {{-1, -1, -1, 1}, {1, 1, 1, 1}};
    const SGridFixture::SProjected p = fx.Project(box, xf);
    ASSERT_GT(p.x1, p.x0);
    ASSERT_GT(p.y1, p.y0);
    fx.Fill(0.5f);
    EXPECT_FALSE(Grid2DSampleBoxFraction(0.0f, box, xf, &fx.m_grid));
    fx.Cell(p.x1, p.y1) = 1e9f;
    EXPECT_TRUE(Grid2DSampleBoxFraction(0.0f, box, xf, &fx.m_grid));
    EXPECT_FALSE(Grid2DSampleBoxFraction(1.0f, box, xf, &fx.m_grid));
    fx.Fill(1e9f);
    EXPECT_TRUE(Grid2DSampleBoxFraction(1.0f, box, xf, &fx.m_grid));
}

TEST(OcclusionGrid, CountStopsFalseOnceARowFallsShort)
{
    // One row of four cells, the first row short by one: with all cells needed the loop cannot
    // recover, so it answers before reading the rows that follow (here: garbage NaN rows).
    std::vector<SVec4> aCell = {{5, 5, 5, 0}, {NAN, NAN, NAN, NAN}};
    EXPECT_FALSE(Grid2DCountCellsInFront(aCell.data(), 1, 0, 3, 0, 1, 1.0f, 8));
    EXPECT_TRUE(Grid2DCountCellsInFront(aCell.data(), 1, 0, 2, 0, 1, 1.0f, 3));
}

TEST(OcclusionGrid, BoxTestsAgreeWithBruteForceReference)
{
    SGridFixture fx;
    mathtest::SRandom rnd(141);
    int cChecked = 0, cVisible = 0;
    for (int iCase = 0; iCase < 3000; ++iCase) {
        for (int y = 0; y < kcRow; ++y)
            for (int x = 0; x < kcColumn; ++x)
                fx.Cell(x, y) = rnd.Float(0.0f, 60.0f);
        SXform xf;
        SXform::FromAxisAngle(xf, Normalize(rnd.Vec(-1, 1, 0)), rnd.Float(-3, 3));
        xf.row[3] = fx.m_grid.vEye + SVec4{rnd.Float(-40, 40), rnd.Float(-5, 60), rnd.Float(-30, 30), 0};
        const SVec4 c = rnd.Vec(-2, 2, 1), h = rnd.Vec(0.1f, 4, 0);
        const SAabb box = {c - h, c + h};
        const SRefProjection ref = RefProject(box, xf, fx.m_grid);
        if (ref.fAmbiguous)
            continue;
        bool fRef = true;
        int cFront = 0;
        const bool fBehind = ref.depth <= 1e-3;
        if (!fBehind) {
            fRef = false;
            for (int y = ref.y0; y <= ref.y1; ++y)
                for (int x = ref.x0; x <= ref.x1; ++x)
                    if (fx.Cell(x, y) > ref.depth) {
                        fRef = true;
                        ++cFront;
                    }
            // Depths within the estimates' reach of a cell value could go either way.
            bool fClose = false;
            for (int y = ref.y0; y <= ref.y1; ++y)
                for (int x = ref.x0; x <= ref.x1; ++x)
                    fClose |= std::fabs(fx.Cell(x, y) - ref.depth) < 1e-3 * (1 + ref.depth);
            if (fClose)
                continue;
        } else if (ref.depth > -1e-3) {
            continue;
        }
        ++cChecked;
        cVisible += fRef;
        int x0, x1, y0, y1;
        float depth;
        Grid2DProjectBox(box, xf, fx.m_grid, &x0, &x1, &y0, &y1, &depth);
        ASSERT_EQ(x0, ref.x0) << iCase;
        ASSERT_EQ(x1, ref.x1) << iCase;
        ASSERT_EQ(y0, ref.y0) << iCase;
        ASSERT_EQ(y1, ref.y1) << iCase;
        ASSERT_NEAR(depth, ref.depth, 1e-3 * (1 + std::fabs(ref.depth))) << iCase;
        ASSERT_EQ(Grid2DSampleBox(box, xf, &fx.m_grid), fRef) << iCase;
        if (!fBehind) {
            const int cCell = (ref.x1 - ref.x0 + 1) * (ref.y1 - ref.y0 + 1);
            for (float fraction : {0.0f, 0.25f, 0.5f, 1.0f}) {
                const int cNeeded = std::max(1, int(float(cCell) * fraction));
                ASSERT_EQ(Grid2DSampleBoxFraction(fraction, box, xf, &fx.m_grid), cFront >= cNeeded)
                    << iCase << " fraction " << fraction;
            }
        }
    }
    // The random cases must exercise both answers.
    EXPECT_GT(cChecked, 1500);
    EXPECT_GT(cVisible, cChecked / 10);
    EXPECT_LT(cVisible, cChecked - cChecked / 10);
}

TEST(OcclusionGrid, WorldBoxIsTestedAsItsEnclosingLocalBox)
{
    SGridFixture fx;
    fx.Fill(1e9f);
    SXform xf;
    SXform::FromAxisAngle(xf, g_vecZAxis, 0.5f);
    xf.row[3] = fx.m_grid.vEye + SVec4{0, 20, 0, 0};
    const SAabb boxWorld = {xf.row[3] - SVec4{1, 1, 1, 0}, xf.row[3] + SVec4{1, 1, 1, 0}};
    EXPECT_TRUE(Grid2DSampleWorldBox(boxWorld, xf, &fx.m_grid));
    fx.Fill(0.0f);
    EXPECT_FALSE(Grid2DSampleWorldBox(boxWorld, xf, &fx.m_grid));
    EXPECT_TRUE(Grid2DSampleWorldBox(boxWorld, xf, nullptr));
}

TEST(OcclusionGrid, OccluderRectangleIsExclusiveAndBehindEyeHasNegativeFarDepth)
{
    SGridFixture fx;
    SXform xf = g_xformIdentity;
    xf.row[3] = fx.m_grid.vEye + SVec4{0, 10, 0, 0};
    const SAabb box = {{-1, -1, -1, 1}, {1, 1, 1, 1}};
    int x0, x1, y0, y1;
    float depth;
    Grid2DProjectBox(box, xf, fx.m_grid, &x0, &x1, &y0, &y1, &depth);
    int aRect[4];
    float nearDepth, farDepth;
    Grid2DProjectOccluder(box, xf, fx.m_grid.aProj, fx.m_grid.vEye, fx.m_grid.nMaxX, fx.m_grid.nMaxY, aRect,
                          &nearDepth, &farDepth);
    EXPECT_EQ(aRect[0], x0);
    EXPECT_EQ(aRect[1], y0);
    EXPECT_EQ(aRect[2], x1 + 1);
    EXPECT_EQ(aRect[3], y1 + 1);
    EXPECT_NEAR(nearDepth, 9.0f, 1e-3f);
    EXPECT_NEAR(farDepth, 11.0f, 1e-3f);

    xf.row[3] = fx.m_grid.vEye - SVec4{0, 10, 0, 0};
    Grid2DProjectOccluder(box, xf, fx.m_grid.aProj, fx.m_grid.vEye, fx.m_grid.nMaxX, fx.m_grid.nMaxY, aRect,
                          &nearDepth, &farDepth);
    EXPECT_LT(farDepth, 0.0f);
}

} // namespace
