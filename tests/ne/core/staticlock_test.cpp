#include "ne/core/staticlock.h"
#include "tests/ne/core/staticlockprobe.h"

#include <cstring>
#include <gtest/gtest.h>
#include <new>

namespace {

// Zeroed like static storage before any initialiser has run.
struct SZeroedLock
{
    SZeroedLock() { std::memset(ab, 0, sizeof(ab)); }
    CStaticLock *Plock() { return reinterpret_cast<CStaticLock *>(ab); }

    alignas(CStaticLock) unsigned char ab[sizeof(CStaticLock)];
};

CStaticLock s_lockRecursive;

} // namespace

// An initialiser of an earlier source file enters the lock before the lock's own constructor
// runs; the constructor must not initialise the section a second time, or the hold would be
// lost and a second thread could enter.
TEST(StaticLock, EnteredBeforeItsConstructorIsInitialisedOnce)
{
    SZeroedLock zeroed;
    CStaticLock *plock = zeroed.Plock();
    EXPECT_FALSE(plock->FInitialised());

    plock->Enter();
    EXPECT_TRUE(plock->FInitialised());
    new (zeroed.ab) CStaticLock;
    EXPECT_TRUE(plock->FInitialised());
    EXPECT_FALSE(FTryEnterFromOtherThread(plock));

    plock->Leave();
    EXPECT_TRUE(FTryEnterFromOtherThread(plock));
    plock->~CStaticLock();
    EXPECT_FALSE(plock->FInitialised());
}

TEST(StaticLock, DestructorOfAnUnusedLockDeletesNothing)
{
    SZeroedLock zeroed;
    zeroed.Plock()->~CStaticLock();
    EXPECT_FALSE(zeroed.Plock()->FInitialised());
}

TEST(StaticLock, OwnerMayEnterAgainAndOthersWaitUntilTheLastLeave)
{
    s_lockRecursive.Enter();
    EXPECT_TRUE(s_lockRecursive.FTryEnter());
    s_lockRecursive.Leave();
    EXPECT_FALSE(FTryEnterFromOtherThread(&s_lockRecursive));
    s_lockRecursive.Leave();
    EXPECT_TRUE(FTryEnterFromOtherThread(&s_lockRecursive));
}
