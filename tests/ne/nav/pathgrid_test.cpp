#include "ne/math/vec.h"
#include "ne/nav/pathmgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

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

namespace {

std::vector<std::pair<int32_t, int32_t>> CellsWalked(const SVec4 &posFrom, const SVec4 &posTo)
{
    std::vector<std::pair<int32_t, int32_t>> acell;
    CPathManager::SGridLineWalk walk;
    CPathManager::InitGridLineWalk(&walk, posFrom, posTo);
    int32_t x, y;
    while (walk.FStep(&x, &y) && acell.size() < 10000)
        acell.emplace_back(x, y);
    return acell;
}

} // namespace

// The walk crosses cells one edge at a time and a segment's reverse crosses the same cells, also
// through a corner.
TEST(PathGrid, LineWalksCrossTheSameCellsEitherWay)
{
    const struct
    {
        SVec4 posFrom, posTo;
    } acase[] = {
        {{5, 5, 0, 1}, {10, 12, 0, 1}},          // one cell
        {{5, 5, 0, 1}, {500, 130, 0, 1}},        // x major
        {{-300, 40, 0, 1}, {-20, -900, 0, 1}},   // y major, negative
        {{0.1f, 0.1f, 0, 1}, {195.2f, 195.2f, 0, 1}}, // through corners
    };
    for (const auto &c : acase) {
        const auto acellForward = CellsWalked(c.posFrom, c.posTo);
        auto acellBack = CellsWalked(c.posTo, c.posFrom);
        ASSERT_FALSE(acellForward.empty());
        EXPECT_EQ(acellForward.front(), std::make_pair(CPathManager::CellOf(c.posFrom.x), CPathManager::CellOf(c.posFrom.y)));
        EXPECT_EQ(acellForward.back(), std::make_pair(CPathManager::CellOf(c.posTo.x), CPathManager::CellOf(c.posTo.y)));
        for (size_t i = 1; i < acellForward.size(); ++i)
            EXPECT_EQ(std::abs(acellForward[i].first - acellForward[i - 1].first) +
                          std::abs(acellForward[i].second - acellForward[i - 1].second),
                      1);
        std::reverse(acellBack.begin(), acellBack.end());
        EXPECT_EQ(acellForward, acellBack);
    }
    EXPECT_EQ(CellsWalked({5, 5, 0, 1}, {10, 12, 0, 1}).size(), 1u);
}

// A walk goes through sections of the allowed kinds and stops at the first edge into another kind
// or off the navigation, at that crossing.
TEST(PathGrid, RaycastsStopAtTheFirstRefusedCrossing)
{
    CPathManager pm;
    pm.LoadBlock(0, 0);
    const SPoolHandle hLand = pm.AddSection(0, 1, SVec4{0, 0, 0, 1}, SVec4{990, 990, 0, 1});
    const SPoolHandle hShallows = pm.AddSection(1, 1, SVec4{1000, 0, 0, 1}, SVec4{1480, 990, 0, 1});
    const SPoolHandle hWater = pm.AddSection(2, 1, SVec4{1500, 0, 0, 1}, SVec4{1990, 990, 0, 1});
    ASSERT_NE(hWater, g_handleInvalid);
    const SVec4 posStart = {100, 100, 0, 1};
    const struct
    {
        const char *pszName;
        SVec4 posEnd;
        uint32_t grfKind;
        int32_t edge;
        float x; // where it stopped
        SPoolHandle hsection;
    } acase[] = {
        {"within its section", {900, 900, 0, 1}, 1, -1, 900, hLand},
        {"into a kind not allowed", {1200, 100, 0, 1}, 1, 0, 995.5f, hLand},
        {"into allowed kinds", {1200, 100, 0, 1}, 3, -1, 1200, hShallows},
        {"up to the next kind", {1700, 100, 0, 1}, 3, 0, 1483.7f, hShallows},
        {"off the navigation", {100, 1200, 0, 1}, 7, 1, 100, hLand},
    };
    for (const auto &c : acase) {
        CPathManager::SRayHit hit;
        const CPathManager::SRayQuery query = {&posStart, &c.posEnd, hLand, c.grfKind};
        ASSERT_TRUE(pm.Raycast(query, &hit)) << c.pszName;
        EXPECT_EQ(hit.m_edge, c.edge) << c.pszName;
        EXPECT_NEAR(hit.m_aposPoint[0], c.x, 1.0f) << c.pszName;
        EXPECT_EQ(hit.m_hsection, c.hsection) << c.pszName;
        EXPECT_EQ(pm.FRaycastClear(query), c.edge == -1) << c.pszName;
        if (c.edge >= 0) {
            const float fractionExpected = (c.edge == 0 ? hit.m_aposPoint[0] - posStart.x : hit.m_aposPoint[1] - posStart.y) /
                                           (c.edge == 0 ? c.posEnd.x - posStart.x : c.posEnd.y - posStart.y);
            EXPECT_NEAR(hit.m_fraction, fractionExpected, 0.01f) << c.pszName;
        }
    }

    // The start must stand in a live section of an allowed kind.
    CPathManager::SRayHit hit;
    const SVec4 posEnd = {500, 100, 0, 1};
    EXPECT_FALSE(pm.Raycast({&posStart, &posEnd, hWater, 7}, &hit)) << "another section's start";
    EXPECT_FALSE(pm.Raycast({&posStart, &posEnd, hLand, 2}, &hit)) << "a kind not allowed";
    EXPECT_EQ(hit.m_edge, -1);
    EXPECT_EQ(hit.m_fraction, 0.0f) << "untouched";
    pm.UnloadBlock(0, 0);
    EXPECT_FALSE(pm.FRaycastClear({&posStart, &posEnd, hLand, 7})) << "stale";
}
