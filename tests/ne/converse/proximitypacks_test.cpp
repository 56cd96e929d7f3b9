#include "ne/boot/frame.h"
#include "ne/converse/proximitypacks.h"
#include "ne/file/pack.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"
#include "ne/file/packset.h"
#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace {

constexpr uint64_t HashOf(int i)
{
    return 0x5000 + uint64_t(i);
}

// A user whose box is a point at x on the focus's axis (the focus is the origin here), and
// that counts how often it is told that the loaded packs changed.
class CUser : public CProximityPackUser
{
public:
    CUser(uint64_t grf, float x, bool fAlways = false)
    {
        m_grfPack = grf;
        m_fAlways = uint8_t(fAlways);
        m_posMin = m_posMax = SVec4{x, 0.0f, 0.0f, 1.0f};
    }
    // A user lives in a test's body, so it leaves the list itself before its memory goes.
    ~CUser() override { g_proximitypacks.Unregister(this); }
    void OnProximityPacksChanged() override { ++m_cChanged; }
    int m_cChanged = 0;
};

// The global set following a world list of cListed packs, with its request listed at the
// pager; all of it undone afterwards.
class ProximityPacks : public ::testing::Test
{
protected:
    void SetUp() override { List(9); }
    void TearDown() override
    {
        g_proximitypacks.m_puserPriority = nullptr;
        g_proximitypacks.m_arygrfPriority.Free();
        List(0);
        if (g_proximitypacks.m_preq) {
            g_packpager.RemoveReq(g_proximitypacks.m_preq);
            CBasic *pbasic = g_proximitypacks.m_preq;
            DropObjectRef(&pbasic);
            g_proximitypacks.m_preq = nullptr;
        }
        g_proximitypacks.m_grfSelected = 0;
        g_packpager.m_fDirty = 0;
    }

    static void List(int cListed)
    {
        CAry<uint64_t> &aryhash = g_worldmgr.m_recWorld.aryhashProximityPack;
        aryhash.Free();
        for (int i = 0; i < cListed; ++i)
            aryhash.Append(HashOf(i));
        g_proximitypacks.RefreshEntries();
    }

    void Register(CUser *puser)
    {
        g_proximitypacks.Register(puser);
    }

    // The packs the request asks for, as entry indices in request order.
    static std::vector<int> Requested()
    {
        std::vector<int> ai;
        for (const SPackReqEntry &entry : g_proximitypacks.m_preq->m_aryentry) {
            EXPECT_EQ(entry.kind, 8);
            ai.push_back(int(entry.hashPack - HashOf(0)));
        }
        return ai;
    }

};

TEST_F(ProximityPacks, CreateRequestListsOnePartialRequestOfKindThree)
{
    g_proximitypacks.CreateRequest();
    CPackReq *preq = g_proximitypacks.m_preq;
    ASSERT_NE(preq, nullptr);
    EXPECT_EQ(preq->m_class, 3);
    EXPECT_EQ(preq->m_mode, 1);
    EXPECT_EQ(preq->m_fListed, 1);
    g_proximitypacks.CreateRequest();
    EXPECT_EQ(g_proximitypacks.m_preq, preq);
}

TEST_F(ProximityPacks, RegisterAndUnregisterKeepUserIndices)
{
    CUser userA(1, 0.0f), userB(2, 0.0f), userC(4, 0.0f), userEmpty(0, 0.0f);
    Register(&userA);
    Register(&userB);
    Register(&userC);
    Register(&userA); // once only
    Register(&userEmpty);
    EXPECT_EQ(g_proximitypacks.m_arypuser.C(), 3);
    EXPECT_EQ(userEmpty.m_iProximityUser, -1);

    g_proximitypacks.Unregister(&userA);
    EXPECT_EQ(userA.m_iProximityUser, -1);
    EXPECT_EQ(userC.m_iProximityUser, 0); // the last user took the place
    EXPECT_EQ(g_proximitypacks.m_arypuser[0], &userC);
    EXPECT_EQ(g_proximitypacks.m_arypuser.C(), 2);
    g_proximitypacks.Unregister(&userA); // not registered: nothing
    EXPECT_EQ(g_proximitypacks.m_arypuser.C(), 2);
}

TEST_F(ProximityPacks, AddPacksToMaskSetsListedPacksOnly)
{
    uint64_t grf = 0x100;
    g_proximitypacks.AddPacksToMask(&grf, HashOf(2), HashOf(40));
    EXPECT_EQ(grf, 0x104u);
    g_proximitypacks.AddPacksToMask(&grf, HashOf(0), HashOf(5));
    EXPECT_EQ(grf, 0x125u);
}

// The seven best-scored packs are requested in score order; packs no one needs are not.
TEST_F(ProximityPacks, UpdateRequestsTheSevenBestInScoreOrder)
{
    struct SCase
    {
        const char *pszName;
        std::vector<CUser> ausers;
        std::vector<uint64_t> agrfPriority;
        std::vector<int> aiExpected;
    };
    // A registered user scores (d + 5000) squared, d its distance less half its box's diagonal.
    const std::vector<SCase> acase = {
        {"nearest first, an eighth and ninth drop",
         {CUser(1 << 8, 800.0f), CUser(1 << 0, 100.0f), CUser(0x7e, 500.0f), CUser(1 << 7, 600.0f)},
         {},
         {0, 1, 2, 3, 4, 5, 6}},
        {"equal scores keep the earlier entries",
         {CUser(0x1ff, 300.0f)},
         {},
         {0, 1, 2, 3, 4, 5, 6}},
        {"an always user ranks first at any distance",
         {CUser(0x7f, 10.0f), CUser(1 << 8, 1.0e7f, true)},
         {},
         {8, 0, 1, 2, 3, 4, 5}},
        {"priority masks rank first",
         {CUser(0x7f, 10.0f)},
         {1 << 7},
         {7, 0, 1, 2, 3, 4, 5}},
        {"unused packs are not requested", {CUser(1 << 3, 10.0f)}, {}, {3}},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszName);
        g_proximitypacks.CreateRequest();
        std::vector<CUser> ausers = c.ausers;
        for (CUser &user : ausers)
            g_proximitypacks.Register(&user);
        for (uint64_t grf : c.agrfPriority)
            g_proximitypacks.m_arygrfPriority.Append(grf);

        g_proximitypacks.Update();
        EXPECT_EQ(Requested(), c.aiExpected);
        uint64_t grfExpected = 0;
        for (int i : c.aiExpected)
            grfExpected |= uint64_t(1) << i;
        EXPECT_EQ(g_proximitypacks.m_grfSelected, grfExpected);

        for (CUser &user : ausers)
            g_proximitypacks.Unregister(&user);
        TearDown();
        SetUp();
    }
}

TEST_F(ProximityPacks, AUserScoresByTheNearestPointOfItsBoxPlusTheBias)
{
    // A box reaching within 200 of the focus scores 5200 squared; a second user's packs in a
    // box 4000 away score 9000 squared; a box 300 across centred 1150 away is 1000 away.
    CUser userNear(1 << 1, 200.0f), userFar(1 << 2, 4000.0f), userBox(1 << 3, 0.0f);
    userBox.m_posMin = SVec4{1000.0f, -150.0f, 0.0f, 1.0f};
    userBox.m_posMax = SVec4{1300.0f, 150.0f, 0.0f, 1.0f};
    g_proximitypacks.CreateRequest();
    Register(&userFar);
    Register(&userBox);
    Register(&userNear);
    g_proximitypacks.Update();
    EXPECT_EQ(Requested(), (std::vector<int>{1, 3, 2}));
}

TEST_F(ProximityPacks, AnUnchangedSelectionLeavesThePagerAlone)
{
    CUser user(0x3, 100.0f);
    g_proximitypacks.CreateRequest();
    Register(&user);
    g_proximitypacks.Update();
    ASSERT_EQ(Requested(), (std::vector<int>{0, 1}));
    g_packpager.m_fDirty = 0;

    user.m_posMin = user.m_posMax = SVec4{900.0f, 0.0f, 0.0f, 1.0f}; // farther, same choice
    g_proximitypacks.Update();
    EXPECT_EQ(g_packpager.m_fDirty, 0);

    g_proximitypacks.Unregister(&user);
    g_proximitypacks.Update();
    EXPECT_EQ(g_packpager.m_fDirty, 1);
    EXPECT_TRUE(Requested().empty());
    EXPECT_EQ(g_proximitypacks.m_grfSelected, 0u);
}

TEST_F(ProximityPacks, PackStateChangesTrackTheLoadedMask)
{
    struct SCase
    {
        int32_t stateOld, stateNew;
        bool fLoadedBefore, fLoadedAfter;
        bool fTold;
    };
    const SCase acase[] = {
        {3, 6, false, true, true},  // loaded
        {6, 3, true, false, true},  // dropped
        {6, 6, true, false, true},  // leaving state 6 wins
        {3, 4, true, true, false},  // nothing for other changes
        {0, 3, false, false, false},
    };
    CUser userPriority(1, 0.0f);
    g_proximitypacks.SetPriorityUser(&userPriority);
    for (const SCase &c : acase) {
        SCOPED_TRACE(testing::Message() << c.stateOld << " -> " << c.stateNew);
        g_proximitypacks.m_grfLoaded = c.fLoadedBefore ? uint64_t(1) << 5 : 0;
        userPriority.m_cChanged = 0;
        g_proximitypacks.OnPackStateChanged(5, c.stateOld, c.stateNew);
        EXPECT_EQ(g_proximitypacks.FEntryLoaded(5), c.fLoadedAfter);
        EXPECT_EQ(userPriority.m_cChanged, c.fTold ? 1 : 0);
    }
    g_proximitypacks.OnPackStateChanged(64, 3, 6); // past the mask: ignored
    g_proximitypacks.OnPackStateChanged(-1, 3, 6);
    EXPECT_FALSE(g_proximitypacks.FEntryLoaded(64));

    CUser userOther(1, 0.0f);
    g_proximitypacks.ClearPriorityUser(&userOther); // not the current one
    EXPECT_EQ(g_proximitypacks.m_puserPriority, &userPriority);
    g_proximitypacks.ClearPriorityUser(&userPriority);
    EXPECT_EQ(g_proximitypacks.m_puserPriority, nullptr);
}

TEST_F(ProximityPacks, RefreshEntriesFollowsTheWorldListAndRebindsLoadedPacks)
{
    // A listed pack that is loaded: a list change binds it to its new entry.
    CPack *ppack = PPackFindOrCreateHash(&g_packset, HashOf(4), 8);
    ppack->m_statePublic = kstatePackSpawned;

    CUser user(1 << 2, 10.0f);
    g_proximitypacks.CreateRequest();
    Register(&user);
    g_proximitypacks.Update();
    ASSERT_EQ(Requested(), (std::vector<int>{2}));

    // The same list changes nothing.
    g_packpager.m_fDirty = 0;
    g_proximitypacks.RefreshEntries();
    EXPECT_EQ(g_proximitypacks.m_grfSelected, uint64_t(1) << 2);
    EXPECT_EQ(g_packpager.m_fDirty, 0);

    // The override list wins; the old choice named entries that moved.
    CAry<uint64_t> &aryOverride = g_worldmgr.m_aryhashProximityPackOverride;
    for (int i : {4, 7})
        aryOverride.Append(HashOf(i));
    g_proximitypacks.RefreshEntries();
    EXPECT_EQ(g_proximitypacks.m_aryentry.C(), 2);
    EXPECT_EQ(g_proximitypacks.EntryIndex(HashOf(7)), 1);
    EXPECT_EQ(g_proximitypacks.EntryIndex(HashOf(2)), -1);
    EXPECT_EQ(g_proximitypacks.m_aryentry[0].chunk, 255);
    EXPECT_EQ(g_proximitypacks.m_grfSelected, 0u);
    EXPECT_TRUE(Requested().empty());
    EXPECT_EQ(g_proximitypacks.m_grfLoaded, 1u);
    EXPECT_TRUE(g_proximitypacks.FEntryLoaded(0));

    aryOverride.Free();
    g_proximitypacks.RefreshEntries();
    EXPECT_EQ(g_proximitypacks.m_aryentry.C(), 9);
    EXPECT_EQ(g_proximitypacks.m_grfLoaded, uint64_t(1) << 4);

    CBasic *pbasic = ppack;
    DropObjectRef(&pbasic);
}

} // namespace

// The engine's pager step follows a world list that changed since the last frame and asks for
// what the users need before the pack set ticks.
TEST_F(ProximityPacks, TheEnginesPagerStepFollowsTheWorldListAndChooses)
{
    CUser user(1 << 10, 0.0f);
    g_proximitypacks.CreateRequest();
    CAry<uint64_t> &aryhash = g_worldmgr.m_recWorld.aryhashProximityPack;
    for (int i = 9; i < 12; ++i)
        aryhash.Append(HashOf(i)); // the world's list grows without a refresh
    Register(&user);
    PEngineFrameDriver()->Call(FRAMECALL_PackPagerTick, 0);
    EXPECT_EQ(g_proximitypacks.m_aryentry.C(), 12);
    EXPECT_EQ(Requested(), (std::vector<int>{10}));
}
