#include "ne/input/usermgr.h"
#include "ne/online/localusers.h"

#include <gtest/gtest.h>

namespace {

TEST(UserManager, MainUserIsTheFirstLocalUserOrNone)
{
    CAry<int32_t> *paryId = PLocalUserIds();
    paryId->Free();
    EXPECT_EQ(GetMainUserId(), -1);
    paryId->Append(17);
    paryId->Append(4);
    EXPECT_EQ(GetMainUserId(), 17);
    paryId->Free();
}

TEST(UserManager, IdleStateIsStampedOnlyWhenItChanges)
{
    CUserManager mgr;
    EXPECT_EQ(mgr.m_idleState, kIdleActive);
    mgr.SetIdleState(kIdleIdle);
    const int64_t qpc = mgr.m_qpcIdleStart;
    mgr.SetIdleState(kIdleIdle);
    EXPECT_EQ(mgr.m_qpcIdleStart, qpc);
    EXPECT_EQ(mgr.m_idleState, kIdleIdle);
    mgr.SetIdleState(kIdleActive);
    EXPECT_EQ(mgr.m_idleState, kIdleActive);
    EXPECT_GE(mgr.m_qpcIdleStart, qpc);
}

} // namespace
