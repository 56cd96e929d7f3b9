#include "ne/core/allocstack.h"
#include "ne/math/bspclip.h"
#include "ne/math/bsptree.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Planes 0..5 bound the box [-1, 1]^3 (faces +x, -x, +y, -y, +z, -z), plane 6 is x = 0, then
// the sentinels.
const SVec4 s_aplane[9] = {
    {1, 0, 0, 1},  {-1, 0, 0, 1}, {0, 1, 0, 1},     {0, -1, 0, 1},     {0, 0, 1, 1},
    {0, 0, -1, 1}, {1, 0, 0, 0},  {0, 0, 1, 1e30f}, {0, 0, 1, -1e30f},
};

// fSplit: the root is x = 0 with the box's chain on both sides (two solids that touch).
struct STree
{
    std::vector<SPhysBspNode> aryNode;
    SPhysBspTree tree;

    explicit STree(bool fSplit)
    {
        if (fSplit)
            aryNode.push_back({6, 1, 7});
        for (int side = 0; side < (fSplit ? 2 : 1); ++side) {
            const int iBase = int(aryNode.size());
            for (int k = 0; k < 6; ++k)
                aryNode.push_back({uint16_t(k), int16_t(k < 5 ? iBase + k + 1 : -1), -1});
        }
        tree.anode = aryNode.data();
        tree.aplane = s_aplane;
        tree.iRoot = 0;
        tree.cNode = uint16_t(aryNode.size());
    }
};

SClipPolygon *Polygon(std::initializer_list<SVec4> positions)
{
    SClipPolygon *ppoly = CBspPolygonClipper::PNewPolygon(int(positions.size()));
    int i = 0;
    for (const SVec4 &p : positions)
        ppoly->AVert()[i++].pos = p;
    return ppoly;
}

int Count(const SClipPolygon *plist)
{
    int c = 0;
    for (; plist; plist = plist->ppolyNext)
        ++c;
    return c;
}

TEST(BspPolygonClipper, PolygonInTheSplittingPlaneGoesToTheFront)
{
    CAllocStackFrame frame;
    STree tree(false);
    CBspPolygonClipper clipper(&tree.tree);
    SClipPolygon *ppoly = Polygon({{1, -1, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}});
    SClipPolygon *plistFront = nullptr, *plistBack = nullptr;
    clipper.SplitPolygon(ppoly, 0, plistFront, plistBack);
    EXPECT_EQ(plistFront, ppoly);
    EXPECT_EQ(plistBack, nullptr);
}

TEST(BspPolygonClipper, PolygonTouchingThePlaneAtOneVertexIsNotSplit)
{
    CAllocStackFrame frame;
    STree tree(false);
    CBspPolygonClipper clipper(&tree.tree);
    SClipPolygon *ppoly = Polygon({{1, 0, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}});
    SClipPolygon *plistFront = nullptr, *plistBack = nullptr;
    clipper.SplitPolygon(ppoly, 0, plistFront, plistBack);
    EXPECT_EQ(plistFront, ppoly);
    EXPECT_EQ(plistBack, nullptr);
    EXPECT_EQ(clipper.m_idNext, 0);
}

TEST(BspPolygonClipper, TriangleInsideTheSolidComesBackUnchanged)
{
    CAllocStackFrame frame;
    STree tree(false);
    CBspPolygonClipper clipper(&tree.tree);
    SClipPolygon *ppoly = Polygon({{0, 0, 0, 0.5f}, {0.5f, 0, 0, 0.5f}, {0, 0.5f, 0, 0.5f}});
    SClipPolygon *plistOut = nullptr;
    clipper.Clip(ppoly, plistOut);
    ASSERT_EQ(Count(plistOut), 1);
    EXPECT_EQ(plistOut, ppoly);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plistOut->AVert()[i].id, -1);
        EXPECT_EQ(plistOut->AVert()[i].iPlane, -1);
    }
}

TEST(BspPolygonClipper, PiecesOutsideTheSolidAreDroppedAndCutsRememberTheirPlane)
{
    CAllocStackFrame frame;
    STree tree(false);
    CBspPolygonClipper clipper(&tree.tree);
    // A square from x = 0 to x = 4 in the plane z = 0: only x <= 1 stays.
    SClipPolygon *plistOut = nullptr;
    clipper.Clip(Polygon({{0, -0.5f, 0, 0}, {4, -0.5f, 0, 4}, {4, 0.5f, 0, 4}, {0, 0.5f, 0, 0}}), plistOut);
    ASSERT_EQ(Count(plistOut), 1);
    ASSERT_EQ(plistOut->cVert, 4);
    int cCut = 0;
    for (int i = 0; i < plistOut->cVert; ++i) {
        const SClipVertex &v = plistOut->AVert()[i];
        EXPECT_LE(v.pos.x, 1.0f + 1e-5f);
        if (v.iPlane == 0) {
            ++cCut;
            EXPECT_NEAR(v.pos.x, 1.0f, 1e-5f);
            EXPECT_NEAR(v.pos.w, 1.0f, 1e-5f); // w is interpolated too
            EXPECT_GE(v.id, 0);
        }
    }
    EXPECT_EQ(cCut, 2);
    EXPECT_EQ(Count(nullptr), 0);

    SClipPolygon *plistNone = nullptr;
    clipper.Clip(Polygon({{5, 0, 0, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}}), plistNone);
    EXPECT_EQ(plistNone, nullptr);
}

TEST(BspPolygonClipper, FragmentsOfOnePolygonMergeIntoOneOutlineWithEachCutVertexOnce)
{
    CAllocStackFrame frame;
    STree tree(true);
    CBspPolygonClipper clipper(&tree.tree);
    SClipPolygon *ppoly =
        Polygon({{-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 0, 0}, {0.5f, 0.5f, 0, 0}, {-0.5f, 0.5f, 0, 0}});
    // The caller numbers its input vertices from the counter before clipping.
    for (int i = 0; i < ppoly->cVert; ++i)
        ppoly->AVert()[i].id = clipper.m_idNext++;
    SClipPolygon *plistFragment = nullptr;
    clipper.Clip(ppoly, plistFragment);
    ASSERT_EQ(Count(plistFragment), 2);

    SClipPolygon *plistOutline = nullptr;
    clipper.MergeOutlines(plistFragment, plistOutline);
    ASSERT_EQ(Count(plistOutline), 1);
    ASSERT_EQ(plistOutline->cVert, 6);
    int cOnCut = 0;
    for (int i = 0; i < 6; ++i) {
        const SVec4 &p = plistOutline->AVert()[i].pos;
        const SVec4 &q = plistOutline->AVert()[(i + 1) % 6].pos;
        EXPECT_GT(LengthSq(p - q), 1e-6f) << i; // no vertex twice in a row
        if (std::fabs(p.x) < 1e-5f)
            ++cOnCut;
    }
    EXPECT_EQ(cOnCut, 2);
}

TEST(BspPolygonClipper, SharedFeatureComesFromPlanesOrFeatures)
{
    SClipVertex a = {{}, 3, 5, -1}, b = {{}, 7, 3, -1};
    EXPECT_EQ(SharedVertexFeature(a, b), 3);
    b = {{}, 5, 9, -1};
    EXPECT_EQ(SharedVertexFeature(a, b), 5);
    b = {{}, 8, 9, -1};
    EXPECT_EQ(SharedVertexFeature(a, b), -1);
}

} // namespace
