#include "ne/core/identity.h"
#include "ne/online/trophymgr.h"

#include <gtest/gtest.h>

TEST(TrophyManager, BuildsWithoutTrophiesQueueNoReadyMarker)
{
    const int editionSaved = g_gametextlanguage.m_edition;
    // Build kinds: -1 unset, 0 Main ... 9 Retail, 10 Review, 11 Moderator.
    const struct
    {
        int buildk;
        bool fDisabled;
    } kacase[] = {{-1, false}, {0, false}, {1, true}, {2, true},  {3, false},  {4, true}, {5, true},
                  {6, true},   {7, false}, {8, true}, {9, false}, {10, false}, {11, true}};
    for (const auto &c : kacase) {
        g_gametextlanguage.m_edition = c.buildk;
        CTrophyManager trophymgr;
        trophymgr.Start();
        trophymgr.QueueReadyMarker();
        EXPECT_EQ(trophymgr.m_readyState, 0) << c.buildk;
        EXPECT_EQ(trophymgr.m_fDisabled, c.fDisabled) << c.buildk;
        ASSERT_EQ(trophymgr.m_aryRequest.C(), c.fDisabled ? 0 : 1) << c.buildk;
        if (!c.fDisabled) {
            EXPECT_EQ(trophymgr.m_aryRequest[0].kind, 0) << c.buildk;
        }
    }
    g_gametextlanguage.m_edition = editionSaved;
}
