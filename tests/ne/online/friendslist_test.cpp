#include "tests/ne/online/slottable.h"
#include "cpwebfake.h"
#include "ne/coop/netsession.h"
#include "ne/core/frameclock.h"
#include "ne/online/friend.h"
#include "ne/online/leaderboard.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebreaders.h"
#include "ne/online/wqwebrequest.h"
#include "ne/online/wqwebworker.h"
#include "ne/script/signallistener.h"
#include "ne/script/splicelist.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class CListUpdates final : public CSignalListener
{
public:
    CListUpdates() { Subscribe(57); }
    void OnSignal(int32_t, CSignalArgs *) override { ++m_cfired; }
    int m_cfired = 0;
};

CFriend *PFriendNew(uint64_t accountId, const char *pszName, bool fOnline, bool fInContext = false)
{
    auto *pfriend = new CFriend;
    pfriend->m_accountId = accountId;
    pfriend->m_strOnlineId = CStr(pszName);
    pfriend->m_fOnline = fOnline;
    pfriend->m_fInContext = fInContext;
    return pfriend;
}

void AddFriend(CWqMgr *pwqmgr, CFriend *pfriend)
{
    TakeObjectRef(reinterpret_cast<CBasic **>(&pwqmgr->m_apfriend[pwqmgr->m_cfriend++]), pfriend);
}

void AddFetched(CWqMgr *pwqmgr, CFriend *pfriend)
{
    SFriendFetch &fetch = pwqmgr->m_fetch;
    TakeObjectRef(reinterpret_cast<CBasic **>(&fetch.apfriend[fetch.cfriend++]), pfriend);
}

// A fetch that ended as given.
void EndFetch(CWqMgr *pwqmgr, int32_t error, int32_t httpStatus)
{
    pwqmgr->m_grfRequest |= kgrfWqFriendsFetch;
    pwqmgr->m_fetch.state = -1;
    pwqmgr->m_fetch.error = error;
    pwqmgr->m_fetch.httpStatus = httpStatus;
}

std::string Names(CSpliceList *plist)
{
    std::string str;
    CFriend **apfriend = static_cast<CFriend **>(plist->data);
    for (int i = 0; i < plist->count; ++i)
        str += std::string(i ? "," : "") + apfriend[i]->m_strOnlineId.Psz();
    plist->Release();
    return str;
}

class FriendsList : public ::testing::Test
{
protected:
    void TearDown() override
    {
        DropWqwebCalls(&m_wqmgr);
        g_netsession.m_amemberrec.clear();
        g_leaderboardstate.m_fFriendsDirty = false;
    }
    CWqMgr m_wqmgr;
    CListUpdates m_updates;
};

TEST_F(FriendsList, MergeKeepsRecordsByAccountAndTellsTheLists)
{
    CFriend *pfriendKept = PFriendNew(30, "old", false);
    AddFriend(&m_wqmgr, PFriendNew(10, "gone-a", true));
    AddFriend(&m_wqmgr, pfriendKept);
    AddFriend(&m_wqmgr, PFriendNew(20, "gone-b", true));
    AddFetched(&m_wqmgr, PFriendNew(40, "new", true));
    AddFetched(&m_wqmgr, PFriendNew(30, "renamed", true, true));
    // An id above the signed range still sorts as unsigned.
    AddFetched(&m_wqmgr, PFriendNew(0x8000000000000000ull, "high", false));
    EndFetch(&m_wqmgr, 0, 0);

    m_wqmgr.MergeFriends();
    ASSERT_EQ(m_wqmgr.m_cfriend, 3);
    EXPECT_EQ(m_wqmgr.PFindFriend(30), pfriendKept);
    EXPECT_STREQ(pfriendKept->m_strOnlineId.Psz(), "renamed");
    EXPECT_TRUE(pfriendKept->m_fOnline);
    EXPECT_TRUE(pfriendKept->m_fInContext);
    EXPECT_EQ(pfriendKept->refcount, 1); // the fetch let go of its own record
    EXPECT_NE(m_wqmgr.PFindFriend(40), nullptr);
    EXPECT_NE(m_wqmgr.PFindFriend(0x8000000000000000ull), nullptr);
    EXPECT_EQ(m_wqmgr.PFindFriend(10), nullptr);
    EXPECT_EQ(m_wqmgr.PFindFriend(20), nullptr);
    EXPECT_EQ(m_wqmgr.m_fetch.cfriend, 0);
    EXPECT_TRUE(m_wqmgr.m_fFriendsLoaded);
    EXPECT_EQ(m_wqmgr.m_grfRequest & kgrfWqFriendsFetch, 0u);
    EXPECT_TRUE(g_leaderboardstate.m_fFriendsDirty);
    EXPECT_EQ(m_updates.m_cfired, 1);

    // The same list again: the signal fires, the leaderboards are not told.
    g_leaderboardstate.m_fFriendsDirty = false;
    for (uint64_t accountId : {40ull, 30ull, 0x8000000000000000ull})
        AddFetched(&m_wqmgr, PFriendNew(accountId, "x", false));
    EndFetch(&m_wqmgr, 0, 0);
    m_wqmgr.MergeFriends();
    EXPECT_EQ(m_wqmgr.m_cfriend, 3);
    EXPECT_FALSE(g_leaderboardstate.m_fFriendsDirty);
    EXPECT_EQ(m_updates.m_cfired, 2);

    // Nothing while the fetch runs.
    m_wqmgr.m_grfRequest |= kgrfWqFriendsFetch;
    m_wqmgr.m_fetch.state = 1;
    m_wqmgr.MergeFriends();
    EXPECT_EQ(m_updates.m_cfired, 2);
}

TEST_F(FriendsList, FailedFetchLeavesTheListAndRetriesOnServerErrorsOnly)
{
    struct SCase
    {
        int32_t httpStatus;
        bool fDirty;
    };
    for (const SCase &c : {SCase{503, true}, SCase{404, false}, SCase{-1, false}}) {
        CWqMgr wqmgr;
        AddFriend(&wqmgr, PFriendNew(5, "kept", true));
        AddFetched(&wqmgr, PFriendNew(6, "half", true));
        EndFetch(&wqmgr, int32_t(0x8C000003), c.httpStatus);
        wqmgr.MergeFriends();
        EXPECT_EQ(wqmgr.m_fFriendsDirty, c.fDirty) << c.httpStatus;
        EXPECT_EQ(wqmgr.FIsFetchingFriendsList(), c.fDirty) << c.httpStatus; // waiting for the retry
        EXPECT_EQ(wqmgr.m_cfriend, 1);
        EXPECT_EQ(wqmgr.m_fetch.cfriend, 0);
        EXPECT_FALSE(wqmgr.m_fFriendsLoaded);
    }
    EXPECT_EQ(m_updates.m_cfired, 0);
}

TEST_F(FriendsList, CategoriesTakeEachFriendOnceInTheOrderGiven)
{
    AddFriend(&m_wqmgr, PFriendNew(1, "bea", true));
    AddFriend(&m_wqmgr, PFriendNew(2, "Cal", false));
    AddFriend(&m_wqmgr, PFriendNew(3, "ada", true, true));
    AddFriend(&m_wqmgr, PFriendNew(4, "Dov", false));
    AddFriend(&m_wqmgr, PFriendNew(5, "eli", true)); // in the co-op session
    g_netsession.m_amemberrec = {{5, -1}};

    struct SCase
    {
        std::vector<int32_t> acategory;
        int32_t grf;
        const char *pszNames;
    };
    const SCase acase[] = {
        {{FLSECK_Online, FLSECK_Offline}, 0, "bea,ada,eli,Cal,Dov"},
        {{FLSECK_Offline, FLSECK_Online}, kgrfFflqSortByName, "Cal,Dov,ada,bea,eli"},
        {{FLSECK_PlayingTitle, FLSECK_Any}, 0, "ada,bea,Cal,Dov,eli"},
        {{FLSECK_InGame, FLSECK_Online}, 0, "eli,bea,ada"},
        {{FLSECK_InGame, FLSECK_Online}, kgrfFflqSessionPeers, "bea,ada"},
        {{7, -1, FLSECK_Offline, FLSECK_Offline}, 0, "Cal,Dov"},
        {{}, 0, ""},
    };
    for (const SCase &c : acase) {
        CSpliceList *plist = m_wqmgr.PFriendsList(c.acategory.data(), int(c.acategory.size()), c.grf);
        ASSERT_NE(plist, nullptr);
        EXPECT_EQ(Names(plist), c.pszNames);
    }
}

TEST_F(FriendsList, SessionPeersComeFirstExceptTheLocalPlayer)
{
    CTestSlotTable slots;
    slots.SetAccount(0, 900); // the local slot
    slots.SetAccount(2, 902);
    m_wqmgr.AddPeerRecord(0);
    m_wqmgr.AddPeerRecord(2);
    m_wqmgr.m_apfriendPeer[2]->m_strOnlineId = CStr("peer");
    AddFriend(&m_wqmgr, PFriendNew(902, "friend-peer", true));
    AddFriend(&m_wqmgr, PFriendNew(7, "other", true));
    g_netsession.m_amemberrec = {{902, -1}};
    const int32_t acategory[] = {FLSECK_InGame, FLSECK_Any};
    EXPECT_EQ(Names(m_wqmgr.PFriendsList(acategory, 2, kgrfFflqSessionPeers)), "peer,other");
    for (int8_t slot : {0, 2})
        m_wqmgr.RemoveSlot(slot);
}

TEST_F(FriendsList, LosingTheAccountEmptiesTheListOnce)
{
    m_wqmgr.m_platformState = PLATSTATEK_Online;
    m_wqmgr.m_fFriendsLoaded = true;
    CFriend *pfriend = PFriendNew(1, "a", true);
    CBasic *pbasicHeld = nullptr;
    TakeObjectRef(&pbasicHeld, pfriend);
    AddFriend(&m_wqmgr, pfriend);
    m_wqmgr.m_retryFriends.Fail(1, 500);
    m_wqmgr.CacheOnlineId(8, CStr("cached"));

    m_wqmgr.SetPlatformState(PLATSTATEK_WaitingForAccount);
    EXPECT_EQ(m_wqmgr.m_cfriend, 0);
    EXPECT_EQ(pfriend->refcount, 1);
    EXPECT_FALSE(m_wqmgr.m_fFriendsLoaded);
    EXPECT_EQ(m_wqmgr.m_retryFriends.nextTime, TICK_NEVER);
    EXPECT_EQ(m_updates.m_cfired, 1);
    CStr str;
    EXPECT_TRUE(m_wqmgr.FLookUpOnlineId(8, str)); // the cache stays

    // An empty list is not announced.
    m_wqmgr.SetPlatformState(PLATSTATEK_Online);
    m_wqmgr.SetPlatformState(PLATSTATEK_WaitingForAccount);
    EXPECT_EQ(m_updates.m_cfired, 1);
    DropObjectRef(&pbasicHeld);
}

TEST_F(FriendsList, OnlineIdCacheReplacesTheLeastRecentlyUsed)
{
    int32_t &tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    const int32_t tickSaved = tick;
    for (uint64_t accountId = 1; accountId <= kcOnlineIdCached; ++accountId) {
        tick = int32_t(accountId);
        m_wqmgr.CacheOnlineId(accountId, CStr(std::to_string(accountId).c_str()));
    }
    CStr str;
    tick = 200;
    EXPECT_TRUE(m_wqmgr.FLookUpOnlineId(1, str)); // 2 is now the oldest
    EXPECT_STREQ(str.Psz(), "1");
    m_wqmgr.CacheOnlineId(3, CStr("three")); // known: renamed in place
    m_wqmgr.CacheOnlineId(101, CStr("new"));
    EXPECT_EQ(m_wqmgr.m_conlineid, kcOnlineIdCached);
    EXPECT_FALSE(m_wqmgr.FLookUpOnlineId(2, str));
    EXPECT_TRUE(m_wqmgr.FLookUpOnlineId(3, str));
    EXPECT_STREQ(str.Psz(), "three");
    EXPECT_TRUE(m_wqmgr.FLookUpOnlineId(101, str));

    // Not cached: a friend's name serves.
    AddFriend(&m_wqmgr, PFriendNew(555, "pal", true));
    EXPECT_TRUE(m_wqmgr.FLookUpOnlineId(555, str));
    EXPECT_STREQ(str.Psz(), "pal");
    tick = tickSaved;
}

TEST(WebAnswers, DecimalIdsAreDigitsWithinSixtyFourBits)
{
    struct SCase
    {
        const char *psz;
        uint64_t n;
    };
    const SCase acase[] = {
        {"18446744073709551615", UINT64_MAX}, {"18446744073709551616", 0}, {"99999999999999999999", 0},
        {"118446744073709551615", 0},          {"0042", 42},                {"", 0},
        {"12a", 0},                            {"-1", 0},                   {" 1", 0},
    };
    for (const SCase &c : acase)
        EXPECT_EQ(ParseDecimalId(CStr(c.psz)), c.n) << c.psz;
}

// The blocks request, taken off the worker's queue and answered here.
class BlockList : public ::testing::Test
{
protected:
    void SetUp() override { m_wqmgr.m_platformState = PLATSTATEK_Online; }
    void TearDown() override { DropWqwebCalls(&m_wqmgr); }
    static void TakeOffQueue()
    {
        CWqwebWorker *pworker = PWqwebWorker();
        pworker->m_cRing = 0;
        pworker->m_iRingHead = 0;
        for (CWqwebRequest *&preq : pworker->m_apreqRing)
            preq = nullptr;
    }
    void Answer(int32_t state, int32_t error, int32_t httpStatus, const char *pszBody)
    {
        m_wqmgr.StartBlocksFetch();
        ASSERT_NE(m_wqmgr.m_preqBlocks, nullptr);
        TakeOffQueue();
        CWqwebRequest *preq = m_wqmgr.m_preqBlocks;
        CWqwebPageWriter writer;
        ASSERT_TRUE(writer.FWrite(pszBody, std::strlen(pszBody)));
        const uint64_t cb = writer.m_cb;
        preq->m_response.Attach(writer.PDetach(), cb, true);
        preq->m_error = error;
        preq->m_httpStatus = httpStatus;
        preq->m_state = state;
        m_wqmgr.BlocksResult();
        EXPECT_EQ(m_wqmgr.m_preqBlocks, nullptr);
        EXPECT_EQ(m_wqmgr.m_grfRequest & kgrfWqBlocks, 0u);
    }
    CWqMgr m_wqmgr;
};

TEST_F(BlockList, StartsSignedInOnlyAndOneAtATime)
{
    m_wqmgr.m_platformState = PLATSTATEK_WaitingForAccount;
    m_wqmgr.StartBlocksFetch();
    EXPECT_EQ(m_wqmgr.m_preqBlocks, nullptr);

    m_wqmgr.m_platformState = PLATSTATEK_Online;
    m_wqmgr.SetBlocksDirty(true);
    m_wqmgr.StartBlocksFetch();
    CWqwebRequest *preq = m_wqmgr.m_preqBlocks;
    ASSERT_NE(preq, nullptr);
    EXPECT_EQ(preq->m_group, kgroupWqwebUsers);
    EXPECT_STREQ(preq->m_strPath.Psz(), "/v1/users/me/blocks?limit=2000");
    EXPECT_EQ(preq->m_state, WQWEBSTATEK_Queued);
    EXPECT_FALSE(m_wqmgr.m_fBlocksDirty);
    EXPECT_EQ(m_wqmgr.m_blocksNextTime, g_frameclock.m_aclk[CLOCKK_Game].m_tick + 60 * TICKS_PER_SECOND);
    m_wqmgr.StartBlocksFetch();
    EXPECT_EQ(m_wqmgr.m_preqBlocks, preq);
    m_wqmgr.BlocksResult(); // still queued: nothing taken
    EXPECT_EQ(m_wqmgr.m_preqBlocks, preq);
}

TEST_F(BlockList, AnswersReplaceTheListAndFailuresRetryOnServerErrorsOnly)
{
    struct SCase
    {
        const char *pszName;
        int32_t state;
        int32_t error;
        int32_t httpStatus;
        const char *pszBody;
        int32_t cblocked; // -1: the list of before stays
        bool fDirty;
    };
    const SCase acase[] = {
        {"complete", WQWEBSTATEK_Succeeded, 0, 200, R"({"blocks":["30","10","20"]})", 3, false},
        {"empty", WQWEBSTATEK_Succeeded, 0, 200, R"({"blocks":[]})", 0, false},
        {"not a string", WQWEBSTATEK_Succeeded, 0, 200, R"({"blocks":["7",8]})", 0, false},
        {"id 0", WQWEBSTATEK_Succeeded, 0, 200, R"({"blocks":["0"]})", 0, false},
        {"no array", WQWEBSTATEK_Succeeded, 0, 200, R"({"blocks":"7"})", 0, false},
        {"not JSON", WQWEBSTATEK_Succeeded, 0, 200, "<html>", 0, false},
        {"failed without code", WQWEBSTATEK_Failed, 0, 500, "", -1, false},
        {"server error", WQWEBSTATEK_Failed, 1, 503, "", -1, true},
        {"not found", WQWEBSTATEK_Failed, 1, 404, "", -1, false},
    };
    for (const SCase &c : acase) {
        m_wqmgr.m_aaccountBlocked[0] = 99;
        m_wqmgr.m_cblocked = 1;
        m_wqmgr.m_retryBlocks.Reset();
        m_wqmgr.SetBlocksDirty(false);
        Answer(c.state, c.error, c.httpStatus, c.pszBody);
        EXPECT_EQ(m_wqmgr.m_cblocked, c.cblocked < 0 ? 1 : c.cblocked) << c.pszName;
        EXPECT_EQ(m_wqmgr.m_fBlocksDirty, c.fDirty) << c.pszName;
    }
    Answer(WQWEBSTATEK_Succeeded, 0, 200, R"({"blocks":["30","10","18446744073709551615","20"]})");
    EXPECT_EQ(m_wqmgr.m_aaccountBlocked[0], 10u);
    EXPECT_EQ(m_wqmgr.m_aaccountBlocked[3], UINT64_MAX); // unsigned order
    EXPECT_TRUE(m_wqmgr.FIsBlocked(20));
    EXPECT_FALSE(m_wqmgr.FIsBlocked(99));
}

// The fetch's requests, answered here one by one.
class FriendsFetch : public BlockList
{
protected:
    // The request in flight answers with the body; the fetch steps on.
    void AnswerFetch(const std::string &strBody, int32_t state = WQWEBSTATEK_Succeeded, int32_t httpStatus = 200)
    {
        CWqwebRequest *preq = m_wqmgr.m_fetch.preq;
        ASSERT_NE(preq, nullptr);
        TakeOffQueue();
        CWqwebPageWriter writer;
        ASSERT_TRUE(writer.FWrite(strBody.data(), strBody.size()));
        const uint64_t cb = writer.m_cb;
        preq->m_response.Attach(writer.PDetach(), cb, true);
        preq->m_error = state == WQWEBSTATEK_Failed ? 1 : 0;
        preq->m_httpStatus = httpStatus;
        preq->m_state = state;
        m_wqmgr.FriendsFetchStep();
        PWqwebWorker()->Reap();
    }
    std::string Path() const { return m_wqmgr.m_fetch.preq ? m_wqmgr.m_fetch.preq->m_strPath.Psz() : ""; }
    CListUpdates m_updates;
};

std::string JoinIds(uint64_t first, int c, const char *pszEach)
{
    std::string str;
    for (int i = 0; i < c; ++i) {
        char sz[96];
        std::snprintf(sz, sizeof(sz), pszEach, (unsigned long long)(first + uint64_t(i)));
        str += (i ? "," : "") + std::string(sz);
    }
    return str;
}

TEST_F(FriendsFetch, PagesOfFriendsWithTheirProfilesAndPresencesAreMergedOnce)
{
    m_wqmgr.StartFriendsFetch();
    m_wqmgr.FriendsFetchStep();
    for (int page = 0; page < 3; ++page) {
        const int c = page < 2 ? 100 : 50;
        const uint64_t first = 1000 + uint64_t(page) * 100;
        EXPECT_EQ(Path(), "/v1/users/me/friends?limit=100&offset=" + std::to_string(page * 100));
        AnswerFetch(R"({"totalItemCount":250,"friends":[)" + JoinIds(first, c, "\"%llu\"") + "]}");
        EXPECT_EQ(Path(), "/v1/users/profiles?accountIds=" + JoinIds(first, c, "%llu"));
        AnswerFetch(R"({"profiles":[)" + JoinIds(first, c, R"({"onlineId":"n%llu"})") + "]}");
        EXPECT_EQ(Path(), "/v1/users/basicPresences?accountIds=" + JoinIds(first, c, "%llu"));
        AnswerFetch(R"({"basicPresences":[)" + JoinIds(first, c, R"({"onlineStatus":"ONLINE","inContext":true})") +
                    "]}");
        m_wqmgr.MergeFriends();
        EXPECT_EQ(m_updates.m_cfired, page < 2 ? 0 : 1);
    }
    EXPECT_EQ(m_wqmgr.m_fetch.preq, nullptr);
    ASSERT_EQ(m_wqmgr.m_cfriend, 250);
    const CFriend *pfriend = m_wqmgr.PFindFriend(1249);
    ASSERT_NE(pfriend, nullptr);
    EXPECT_STREQ(pfriend->m_strOnlineId.Psz(), "n1249");
    EXPECT_TRUE(pfriend->m_fOnline);
    EXPECT_TRUE(pfriend->m_fInContext);
    EXPECT_TRUE(m_wqmgr.m_fFriendsLoaded);
    EXPECT_FALSE(m_wqmgr.FIsFetchingFriendsList());
}

TEST_F(FriendsFetch, ChangedTotalRestartsAndBadAnswersFailTheFetch)
{
    m_wqmgr.StartFriendsFetch();
    m_wqmgr.FriendsFetchStep();
    AnswerFetch(R"({"totalItemCount":150,"friends":[)" + JoinIds(1, 100, "\"%llu\"") + "]}");
    AnswerFetch(R"({"profiles":[]})");
    AnswerFetch(R"({"basicPresences":[]})");
    EXPECT_EQ(Path(), "/v1/users/me/friends?limit=100&offset=100");
    AnswerFetch(R"({"totalItemCount":151,"friends":["7"]})");
    EXPECT_EQ(m_wqmgr.m_fetch.state, 0);
    EXPECT_EQ(m_wqmgr.m_fetch.cfriend, 0);
    m_wqmgr.FriendsFetchStep();
    EXPECT_EQ(Path(), "/v1/users/me/friends?limit=100&offset=0");

    const char *apszBad[] = {
        R"({"totalItemCount":"3","friends":["1"]})", R"({"totalItemCount":3,"friends":["1",2]})",
        R"({"totalItemCount":3,"friends":["0"]})", R"({"totalItemCount":3})", "not json",
    };
    for (const char *pszBad : apszBad) {
        if (!m_wqmgr.m_fetch.preq) {
            m_wqmgr.StartFriendsFetch();
            m_wqmgr.FriendsFetchStep();
        }
        AnswerFetch(pszBad);
        EXPECT_EQ(m_wqmgr.m_fetch.state, -1) << pszBad;
        EXPECT_EQ(m_wqmgr.m_fetch.error, int32_t(0x8C000003)) << pszBad;
        m_wqmgr.MergeFriends(); // not retried: no server error
        EXPECT_FALSE(m_wqmgr.m_fFriendsDirty);
    }

    // A profile without a name, and a presence without its flag, are bad answers too.
    for (const char *pszBad : {R"({"profiles":[{}]})", R"({"basicPresences":[{"onlineStatus":"online"}]})"}) {
        m_wqmgr.StartFriendsFetch();
        m_wqmgr.FriendsFetchStep();
        AnswerFetch(R"({"totalItemCount":1,"friends":["5"]})");
        if (std::strstr(pszBad, "basicPresences"))
            AnswerFetch(R"({"profiles":[{"onlineId":"five"}]})");
        AnswerFetch(pszBad);
        EXPECT_EQ(m_wqmgr.m_fetch.error, int32_t(0x8C000003)) << pszBad;
        m_wqmgr.MergeFriends();
    }

    // A server failure is retried.
    m_wqmgr.StartFriendsFetch();
    m_wqmgr.FriendsFetchStep();
    AnswerFetch("", WQWEBSTATEK_Failed, 503);
    m_wqmgr.MergeFriends();
    EXPECT_TRUE(m_wqmgr.m_fFriendsDirty);
    EXPECT_TRUE(m_wqmgr.FIsFetchingFriendsList());
    EXPECT_EQ(m_wqmgr.m_cfriend, 0);
    EXPECT_EQ(m_updates.m_cfired, 0);
}

} // namespace
