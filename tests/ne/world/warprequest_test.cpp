#include "ne/core/str.h"
#include "ne/mission/titlelevel.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const CWarpRequest *PRequest(const CWorldManager &worldmgr, int i)
{
    return dynamic_cast<const CWarpRequest *>(worldmgr.m_apwproc[i]);
}

TEST(WarpRequest, SecondWarpIsRefusedUnlessQueuedOrReloading)
{
    CWorldManager worldmgr;
    SWarpParams params;
    params.strWorldName = CStr("a");
    SWarpOptions options;
    ASSERT_TRUE(worldmgr.RequestWarp(params, options));
    EXPECT_FALSE(worldmgr.RequestWarp(params, options));
    // A reload index passes the first test, then the priority rule refuses it.
    params.iReload = 2;
    EXPECT_FALSE(worldmgr.RequestWarp(params, options));
    params.iReload = -1;
    options.grf = kgrfWarpQueue;
    EXPECT_TRUE(worldmgr.RequestWarp(params, options));
    ASSERT_EQ(worldmgr.m_apwproc.C(), 2);
    EXPECT_EQ(worldmgr.m_apwproc[0]->m_fAbort, 0); // queued behind, not started over it
}

TEST(WarpRequest, TitleFlowFlagsAndPackages)
{
    CStr strDefault;
    PickStringForCurrentLanguage(&strDefault);

    CWorldManager worldmgr;
    worldmgr.WarpToWorld(0xFFFFFFFF, false, 7, 9);
    ASSERT_EQ(worldmgr.m_apwproc.C(), 1);
    const CWarpRequest *preq = PRequest(worldmgr, 0);
    EXPECT_EQ(preq->m_grf, (0xFFFFFFFFu & 0x10118200u) | 0x80103u | 0x400u);
    EXPECT_STREQ(preq->m_params.strSprigName.Psz(), strDefault.Psz());
    EXPECT_EQ(preq->m_params.strWorldName.Cch(), 0);
    EXPECT_EQ(preq->m_grf2, 7u);
    EXPECT_EQ(preq->m_activity, 9);

    CWorldManager title;
    title.m_strStoredSprig = CStr("dlc.sprig");
    title.WarpForTitleWorld(3);
    const CWarpRequest *ptitle = PRequest(title, 0);
    EXPECT_EQ(ptitle->m_grf, 0x200303u);
    EXPECT_STREQ(ptitle->m_params.strSprigName.Psz(), "dlc.sprig");
    EXPECT_STREQ(ptitle->m_params.strWorldName.Psz(), "wispen_title");
    EXPECT_EQ(ptitle->m_activity, -1);

    CWorldManager stored;
    stored.WarpToStoredWorld(0x10);
    EXPECT_EQ(stored.m_apwproc.C(), 0);
    stored.m_strStoredWorld = CStr("east");
    stored.WarpToStoredWorld(0x10);
    ASSERT_EQ(stored.m_apwproc.C(), 1);
    EXPECT_EQ(PRequest(stored, 0)->m_grf, 0x113u);
    EXPECT_STREQ(PRequest(stored, 0)->m_params.strWorldName.Psz(), "east");
}

TEST(WarpRequest, FinishedWarpLeavesTheQueue)
{
    CWorldManager worldmgr;
    worldmgr.WarpToTitle();
    worldmgr.UpdateProcessQueue();
    EXPECT_TRUE(worldmgr.m_apwproc.FEmpty());
}

} // namespace
