#include "ne/core/slotheap.h"
#include "ne/phys/phystree.h"
#include "ne/phys/slotheaps.h"

#include <gtest/gtest.h>

namespace {

SPhysTreeNode Leaf(float x, int8_t iMatrix = -1, float size = 1.0f)
{
    SPhysTreeNode node;
    node.Init();
    node.nodek = PHYSNODEK_Shape;
    node.iMatrix = iMatrix;
    node.box = {{x, 0, 0, 0}, {x + size, size, size, 0}};
    node.iShape = int32_t(x);
    return node;
}

// A level node of its own over the shared block pool; every block goes back at the end.
struct SLevelFixture : ::testing::Test
{
    SLevelFixture()
    {
        m_level.Init();
        m_level.nodek = PHYSNODEK_Internal;
        m_level.box = g_aabbEmpty;
        m_level.ptreeChildren = SPhysTree::PAlloc(&g_slotheapPhysTree);
    }
    ~SLevelFixture() override
    {
        m_level.FreeChildren(&g_slotheapPhysTree);
        EXPECT_EQ(g_slotheapPhysTree.m_cSlotUsed, m_cUsedBefore) << "tree blocks leaked";
    }

    SPhysTreeNode &Child(int i) { return m_level.ptreeChildren->anode[i]; }

    int m_cUsedBefore = g_slotheapPhysTree.m_cSlotUsed;
    SPhysTreeNode m_level;
    SPhysTreeBuilder m_builder = {&m_level, &g_slotheapPhysTree};
};

TEST_F(SLevelFixture, ANinthChildSharesASlotWithItsCheapestPartner)
{
    for (int i = 0; i < 8; ++i)
        m_builder.Insert(Leaf(10.0f * float(i)));
    EXPECT_EQ(m_level.cChild, 8);
    // Next to leaf 3: the pair {3, new} has by far the smallest diagonal.
    m_builder.Insert(Leaf(31.5f));
    ASSERT_EQ(m_level.cChild, 8);
    const SPhysTreeNode &split = Child(3);
    ASSERT_EQ(split.nodek, PHYSNODEK_Internal);
    ASSERT_EQ(split.cChild, 2);
    EXPECT_EQ(split.ptreeChildren->anode[0].iShape, 30);
    EXPECT_EQ(split.ptreeChildren->anode[1].iShape, 31);
    EXPECT_FLOAT_EQ(split.box.min.x, 30.0f);
    EXPECT_FLOAT_EQ(split.box.max.x, 32.5f);
    m_builder.Refit();
    EXPECT_FLOAT_EQ(m_level.box.min.x, 0.0f);
    EXPECT_FLOAT_EQ(m_level.box.max.x, 71.0f);
    EXPECT_EQ(m_level.fDirty, 0);
}

TEST_F(SLevelFixture, ChildrenOfDifferentMatricesMakeTheParentUnbounded)
{
    // Insert: the parent's box is widened only while the matrix indices agree.
    m_level.iMatrix = 0;
    m_level.box = g_aabbEmpty;
    m_builder.Insert(Leaf(0, 0));
    EXPECT_EQ(m_level.iMatrix, 0);
    m_builder.Insert(Leaf(5, 1));
    EXPECT_EQ(m_level.iMatrix, -1);
    EXPECT_EQ(m_level.box.min.x, g_aabbUnbounded.min.x);
    // Refit agrees; with one matrix left the box is their union again.
    m_builder.Refit();
    EXPECT_EQ(m_level.iMatrix, -1);
    EXPECT_EQ(m_level.box.max.z, g_aabbUnbounded.max.z);
    Child(1).iMatrix = 0;
    m_level.fDirty = 1;
    m_builder.Refit();
    EXPECT_EQ(m_level.iMatrix, 0);
    EXPECT_FLOAT_EQ(m_level.box.max.x, 6.0f);
}

TEST_F(SLevelFixture, CompactionDropsRemovedLeavesAndFlattensSmallInnerChildren)
{
    for (int i = 0; i < 8; ++i)
        m_builder.Insert(Leaf(10.0f * float(i)));
    m_builder.Insert(Leaf(31.5f)); // child 3 becomes an inner node of two
    m_builder.Refit();
    // Four leaves leave: six leaves remain, which fit in one block again.
    for (int i : {0, 1, 5, 7})
        Child(i).nodek = PHYSNODEK_Removed;
    m_builder.Compact();
    m_builder.Refit();
    ASSERT_EQ(m_level.cChild, 5);
    int cInner = 0;
    float xMin = 1e9f, xMax = -1e9f;
    for (int i = 0; i < m_level.cChild; ++i) {
        cInner += Child(i).nodek == PHYSNODEK_Internal;
        EXPECT_NE(Child(i).nodek, PHYSNODEK_Removed);
        xMin = std::min(xMin, Child(i).box.min.x);
        xMax = std::max(xMax, Child(i).box.max.x);
    }
    EXPECT_EQ(cInner, 0);
    EXPECT_FLOAT_EQ(m_level.box.min.x, xMin);
    EXPECT_FLOAT_EQ(m_level.box.max.x, xMax);
    // Everything gone: an empty level keeps its block and gets the empty box.
    for (int i = 0; i < m_level.cChild; ++i)
        Child(i).nodek = PHYSNODEK_Removed;
    m_builder.Compact();
    m_builder.Refit();
    EXPECT_EQ(m_level.cChild, 0);
    EXPECT_EQ(m_level.box.min.x, g_aabbEmpty.min.x);
}

} // namespace
