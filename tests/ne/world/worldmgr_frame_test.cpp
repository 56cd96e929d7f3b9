#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>

namespace {

TEST(WorldFrame, RenderPreparationCreatesTheCurrentViewOnce)
{
    CWorldManager world;
    EXPECT_EQ(world.PCurrentView(), nullptr);
    world.PrepareRender();
    CView *pview = world.PCurrentView();
    ASSERT_NE(pview, nullptr);
    world.PrepareRender();
    EXPECT_EQ(world.PCurrentView(), pview);
}

TEST(WorldFrame, FrameStateFollowsTheFrameEntryPoints)
{
    CWorldManager world;
    world.Update(0x2);
    EXPECT_EQ(world.m_fUpdatePending, 0);
    world.BeginFrame();
    EXPECT_EQ(world.m_fUpdatePending, 1);
    EXPECT_EQ(world.m_fLargeSpawn, 0);
    world.SetRenderHold(true);
    EXPECT_TRUE(world.FRenderHold());
    world.SetRenderHold(false);
    EXPECT_FALSE(world.FRenderHold());
    // Without movies, fades or a loading screen the world presents gameplay.
    world.UpdatePresentationMode();
    EXPECT_EQ(world.GetPresentationMode(), kPresentationGameplay);
}

} // namespace
