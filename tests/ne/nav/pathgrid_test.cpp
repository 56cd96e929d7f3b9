#include "ne/math/vec.h"
#include "ne/nav/pathmgr.h"

#include <gtest/gtest.h>

namespace {

TEST(PathGrid, CellsAndBlocksFloorTowardMinusInfinity)
{
    struct SCase
    {
        float v;
        int32_t cell, block;
    } const acase[] = {
        {0.0f, 0, 0}, {19.5f, 0, 0}, {19.6f, 1, 0}, {-0.01f, -1, -1}, {2499.9f, 127, 0}, {2500.0f, 128, 1},
        {-2500.0f, -128, -1}, {-2500.1f, -129, -2},
    };
    for (const SCase &c : acase) {
        EXPECT_EQ(CPathManager::CellOf(c.v), c.cell) << c.v;
        EXPECT_EQ(CPathManager::BlockOfCell(CPathManager::CellOf(c.v)), c.block) << c.v;
    }
}

TEST(PathGrid, SectionsLiveWithTheirBlock)
{
    CPathManager pm;
    const SVec4 posIn = {100, 100, 0, 1};
    EXPECT_FALSE(pm.FIsPosOnMesh(posIn));
    EXPECT_EQ(pm.AddSection(0, 1, SVec4{0, 0, 0, 1}, SVec4{500, 500, 0, 1}), g_handleInvalid); // block not loaded

    pm.LoadBlock(0, 0);
    const SPoolHandle h = pm.AddSection(1, 1, SVec4{0, 0, 5, 1}, SVec4{500, 500, 5, 1});
    ASSERT_NE(h, g_handleInvalid);
    EXPECT_TRUE(pm.FIsPosOnMesh(posIn));
    EXPECT_EQ(pm.FindSectionAtPos(posIn), h);
    EXPECT_EQ(pm.SectionKindAt(posIn), 1);
    EXPECT_EQ(pm.SectionKindAt(SVec4{1000, 1000, 0, 1}), g_sectkNone); // loaded, but outside every section
    // A section may not straddle two blocks.
    EXPECT_EQ(pm.AddSection(0, 1, SVec4{2400, 0, 0, 1}, SVec4{2600, 10, 0, 1}), g_handleInvalid);

    pm.UnloadBlock(0, 0);
    EXPECT_EQ(pm.PSectionFromHandle(h), nullptr); // stale
    pm.LoadBlock(0, 0);
    const SPoolHandle hAgain = pm.AddSection(1, 1, SVec4{0, 0, 0, 1}, SVec4{10, 10, 0, 1});
    EXPECT_NE(hAgain, h); // same slot, new generation
    EXPECT_EQ(pm.PSectionFromHandle(h), nullptr);
    EXPECT_NE(pm.PSectionFromHandle(hAgain), nullptr);
}

TEST(PathGrid, ProjectionKeepsToAllowedKindsAndConnectionToComponents)
{
    CPathManager pm;
    pm.LoadBlock(0, 0);
    const SPoolHandle hWater = pm.AddSection(2, 1, SVec4{0, 0, 0, 1}, SVec4{1000, 1000, 0, 1});
    const SPoolHandle hLand = pm.AddSection(0, 1, SVec4{1500, 0, 20, 1}, SVec4{2000, 1000, 20, 1});
    const SPoolHandle hIsland = pm.AddSection(0, 2, SVec4{0, 2000, 0, 1}, SVec4{100, 2100, 0, 1});

    SVec4 pos;
    SPoolHandle h = g_handleInvalid;
    ASSERT_TRUE(pm.ProjectToMesh(SVec4{500, 500, 0, 1}, CPathManager::GetGridConstant(1), &pos, &h));
    EXPECT_EQ(h, hLand);
    EXPECT_NEAR(pos.x, 1500.0f, 20.0f);
    EXPECT_EQ(pos.z, 20.0f);
    EXPECT_FALSE(pm.ProjectToMesh(SVec4{500, 500, 0, 1}, 1 << 5, &pos, &h));

    EXPECT_TRUE(pm.FSectionsConnected(hWater, hLand, 0));
    EXPECT_FALSE(pm.FSectionsConnected(hLand, hIsland, 0));
    EXPECT_FALSE(pm.FSectionsConnected(hLand, g_handleInvalid, 0));
}

} // namespace
