#include "ne/math/bounds.h"
#include "ne/math/bsptree.h"
#include "ne/math/physhit.h"
#include "ne/math/xform.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Planes of a solid box [-1, 1]^3: faces +x, -x, +y, -y, +z, -z, then the two sentinels.
const SVec4 s_aplaneBox[8] = {
    {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1},     {0, -1, 0, 1},
    {0, 0, 1, 1}, {0, 0, -1, 1}, {0, 0, 1, 1e30f}, {0, 0, 1, -1e30f},
};

// The box's planes chained: front empty, back the next plane, the last back solid.
struct SBoxTree
{
    SPhysBspNode anode[6];
    SPhysBspTree tree;

    SBoxTree()
    {
        for (int k = 0; k < 6; ++k)
            anode[k] = {uint16_t(k), int16_t(k < 5 ? k + 1 : -1), -1};
        tree.anode = anode;
        tree.aplane = s_aplaneBox;
        tree.iRoot = 0;
        tree.cNode = 6;
    }
};

// A scratch tree of the given capacity.
struct SPrunedTree
{
    std::vector<SPhysBspNode> aryNode;
    SPhysBspTree tree;

    explicit SPrunedTree(int cCapacity) : aryNode(size_t(cCapacity))
    {
        tree.anode = aryNode.data();
        tree.cNodeCapacity = cCapacity;
        tree.fExternalBuffer = 1;
    }
};

TEST(BspTree, SphereStraddlingTheOnlyPlaneGivesThreeNodesWithRootTwo)
{
    const SVec4 aplane[3] = {{0, 0, 1, 0}, {0, 0, 1, 1e30f}, {0, 0, 1, -1e30f}};
    SPhysBspNode node = {0, -1, -1};
    SPhysBspTree tree;
    tree.anode = &node;
    tree.aplane = aplane;
    tree.iRoot = 0;
    tree.cNode = 1;

    SPrunedTree pruned(16);
    EXPECT_EQ(SPhysBspTree::PruneToSphere(tree, g_xformIdentity, SSphere(0, 0, 0.5f, 1.0f), pruned.tree, 3),
              BSPREGIONK_Straddle);
    ASSERT_EQ(pruned.tree.cNode, 3);
    EXPECT_EQ(pruned.tree.iRoot, 2);
    EXPECT_EQ(pruned.aryNode[2].iPlane, 0);
    EXPECT_EQ(pruned.aryNode[2].iBack, -1);
    EXPECT_EQ(pruned.aryNode[2].iFront, -1);
    // The sentinels: node 0 all solid, node 1 all empty.
    EXPECT_EQ(pruned.aryNode[0].iPlane, 1);
    EXPECT_EQ(pruned.aryNode[1].iPlane, 2);
}

TEST(BspTree, SphereInFrontOfARootWithoutFrontChildIsEmptyAndAppendsNothing)
{
    SBoxTree box;
    SPrunedTree pruned(16);
    pruned.tree.iRoot = -7;
    EXPECT_EQ(SPhysBspTree::PruneToSphere(box.tree, g_xformIdentity, SSphere(5, 0, 0, 1), pruned.tree, 8),
              BSPREGIONK_Empty);
    EXPECT_EQ(pruned.tree.cNode, 2);
    EXPECT_EQ(pruned.tree.iRoot, -7); // unchanged for an empty result
    EXPECT_FALSE(SPhysBspTree::FSphereTouchesSolid(g_xformIdentity, box.tree, SSphere(5, 0, 0, 1)));
}

TEST(BspTree, ClassificationSeesTheTreeUnderItsWorldMatrix)
{
    SBoxTree box;
    SXform m = g_xformIdentity;
    m.row[3] = {10, 0, 0, 1};
    // Inside the moved box, on its surface, and where the box was.
    EXPECT_EQ(SPhysBspTree::ClassifySphere(box.tree, m, SSphere(10, 0, 0, 0.5f), nullptr), BSPREGIONK_Solid);
    EXPECT_EQ(SPhysBspTree::ClassifySphere(box.tree, m, SSphere(11, 0, 0, 0.5f), nullptr),
              BSPREGIONK_Straddle);
    EXPECT_EQ(SPhysBspTree::ClassifySphere(box.tree, m, SSphere(0, 0, 0, 0.5f), nullptr), BSPREGIONK_Empty);

    SPrunedTree pruned(16);
    EXPECT_EQ(SPhysBspTree::PruneToSphere(box.tree, m, SSphere(10, 0, 0, 0.5f), pruned.tree, 8),
              BSPREGIONK_Solid);
    EXPECT_EQ(pruned.tree.iRoot, 0);
}

TEST(BspTree, PrunedTreeKeepsOnlyThePlanesTheSphereCrossesAndAnswersAlike)
{
    SBoxTree box;
    SPrunedTree pruned(16);
    // Near the +x, +y edge: only those two planes matter.
    ASSERT_EQ(SPhysBspTree::PruneToSphere(box.tree, g_xformIdentity, SSphere(1, 1, 0, 0.25f), pruned.tree, 8),
              BSPREGIONK_Straddle);
    EXPECT_EQ(pruned.tree.cNode, 4);
    for (const SVec4 &p : {SVec4{0.9f, 0.9f, 0, 1}, SVec4{1.1f, 0.9f, 0, 1}, SVec4{0.9f, 1.1f, 0, 1}})
        EXPECT_EQ(pruned.tree.PFindSolidForPoint(p) != nullptr, box.tree.PFindSolidForPoint(p) != nullptr);
}

TEST(BspTree, FullOutputTreeTurnsStraddlingPartsEmpty)
{
    SBoxTree box;
    SPrunedTree pruned(3);
    EXPECT_EQ(SPhysBspTree::PruneToSphere(box.tree, g_xformIdentity, SSphere(1, 1, 0, 0.25f), pruned.tree, 8),
              BSPREGIONK_Empty);
    EXPECT_LE(pruned.tree.cNode, 3);
}

TEST(BspTree, PointSetFormClassifiesByTheExtremeDistances)
{
    SBoxTree box;
    SPrunedTree pruned(16);
    pruned.tree.FAppendNode(6, -1, -1);
    pruned.tree.FAppendNode(7, -1, -1);
    const SVec4 aInside[2] = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}};
    EXPECT_EQ(SPhysBspTree::PruneToPoints(box.tree, 0, 2, aInside, pruned.tree), BSPREGIONK_Solid);
    const SVec4 aOutside[2] = {{3, 0, 0, 1}, {4, 1, 0, 1}};
    EXPECT_EQ(SPhysBspTree::PruneToPoints(box.tree, 0, 2, aOutside, pruned.tree), BSPREGIONK_Empty);
    const SVec4 aAcross[2] = {{0, 0, 0, 1}, {3, 0, 0, 1}};
    EXPECT_EQ(SPhysBspTree::PruneToPoints(box.tree, 0, 2, aAcross, pruned.tree), BSPREGIONK_Straddle);
    EXPECT_EQ(pruned.tree.cNode, 3);
}

TEST(BspTree, SphereSearchAnyAndAllModes)
{
    SBoxTree box;
    // Straddling the +x face: some of it is solid, not all.
    EXPECT_NE(box.tree.PFindSolidForSphere(0, {1, 0, 0, 1}, true, 0.5f), nullptr);
    EXPECT_EQ(box.tree.PFindSolidForSphere(0, {1, 0, 0, 1}, false, 0.5f), nullptr);
    EXPECT_EQ(box.tree.PFindSolidForSphere(0, {3, 0, 0, 1}, true, 0.5f), nullptr);
}

TEST(BspTree, ClipSegmentStartingInsideHasNoEntryPlane)
{
    SBoxTree box;
    SPhysHit hit;
    ASSERT_EQ(box.tree.ClipSegment({0, 0, 0, 1}, {3, 0, 0, 1}, 4, &hit), 1);
    EXPECT_EQ(hit.uEntry, 0.0f);
    EXPECT_EQ(hit.iEntry, -1);
    EXPECT_EQ(LengthSq(hit.planeEntry), 0.0f);
    EXPECT_NEAR(hit.uExit, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(hit.iExit, 0);
}

TEST(BspTree, CheckRefusesCyclesAndPathsDeeperThanTheStack)
{
    SBoxTree box;
    EXPECT_EQ(box.tree.PszCheck(8), nullptr);
    box.anode[5].iBack = 2; // below itself
    EXPECT_NE(box.tree.PszCheck(8), nullptr);

    const SVec4 aplane[1] = {{0, 0, 1, 0}};
    for (int cNode : {255, 256}) {
        std::vector<SPhysBspNode> aryNode;
        for (int k = 0; k < cNode; ++k)
            aryNode.push_back({0, int16_t(k + 1 < cNode ? k + 1 : -1), -1});
        SPhysBspTree tree;
        tree.anode = aryNode.data();
        tree.aplane = aplane;
        tree.iRoot = 0;
        tree.cNode = uint16_t(cNode);
        EXPECT_EQ(tree.PszCheck(1) == nullptr, cNode == 255) << cNode;
    }
}

} // namespace
