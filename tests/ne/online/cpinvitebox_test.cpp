#include "cpwebfake.h"
#include "ne/coop/netsession.h"
#include "ne/core/base64.h"
#include "ne/natives/nativebodies.h"
#include "ne/online/cpinvite.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/netconfig.h"
#include "ne/online/neterrorqueue.h"
#include "ne/online/platformidentity.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebrequest.h"
#include "ne/online/wqwebworker.h"
#include "ne/script/signalargs.h"
#include "ne/script/signallistener.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/variant.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// The cross-play invite inbox, its calls answered by the test: poll, name lookup, delete on the
// service, session checks and delivery to scripts.

namespace {

constexpr int32_t kSignalInviteReceived = 256;
constexpr int32_t kSignalInvitesChanged = 257;
constexpr uint64_t kkeyCrossFamilyInvites = 0xAB5E6EA1C1279EE3ull;

using View = std::pair<std::string, int32_t>;

// The {name, index} structs of a script list.
std::vector<View> Views(const CSpliceList *plist)
{
    std::vector<View> vview;
    for (int i = 0; plist && i < plist->count; ++i) {
        const CSpliceStruct *pstruct = static_cast<CSpliceStruct *const *>(plist->data)[i];
        int aib[kcSpliceStructFieldMax];
        pstruct->GetFieldOffsets(aib);
        const auto *pb = static_cast<const uint8_t *>(pstruct->data);
        int32_t index = 0;
        std::memcpy(&index, pb + aib[1], sizeof(index));
        vview.emplace_back(reinterpret_cast<const CStr *>(pb + aib[0])->Psz(), index);
    }
    return vview;
}

class CInboxListener : public CSignalListener
{
public:
    void OnSignal(int32_t signal, CSignalArgs *pargs) override
    {
        if (signal == kSignalInvitesChanged) {
            ++cChanged;
            return;
        }
        ASSERT_EQ(pargs->count, 1);
        vvview.push_back(Views(reinterpret_cast<const CSpliceList *>(pargs->args[0].payload)));
    }
    int cChanged = 0;
    std::vector<std::vector<View>> vvview; // one per delivery
};

// customData1 of a session: owner's kind, account id, user id.
std::string SessionAnswer(int16_t kind, uint64_t account, uint64_t userId, int cbExtra = 0)
{
    uint8_t ab[43] = {};
    std::memcpy(ab, &kind, 2);
    std::memcpy(ab + 2, &account, 8);
    std::memcpy(ab + 34, &userId, 8);
    char ach[80];
    const int cch = Base64Encode(42 + cbExtra, ab, int(sizeof(ach)), ach, false);
    return R"({"playerSessions":{"sessionId":"s","customData1":")" + std::string(ach, size_t(cch)) + R"("}})";
}

class CrossPlayInbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_mgr.m_strBaseUrl = CStr("https://cp.test/");
        PTnwNet()->m_accountId = 4242;
        PTnwNet()->m_environmentCopy = 0;
        m_identitySaved = g_localPlatformIdentity;
        g_localPlatformIdentity = SPlatformId::None();
        g_localPlatformIdentity.platk = kplatkSteam;
        g_localPlatformIdentity.abAccountId[0] = 9;
        m_listener.Subscribe(kSignalInviteReceived);
        m_listener.Subscribe(kSignalInvitesChanged);
    }
    void TearDown() override
    {
        m_listener.UnsubscribeAll();
        // No worker thread runs here: a lookup still queued ends as failed and is freed.
        CWqwebWorker *pworker = PWqwebWorker();
        pworker->m_cRing = 0;
        pworker->m_iRingHead = 0;
        for (CWqwebRequest *&preq : pworker->m_apreqRing)
            preq = nullptr;
        if (m_mgr.m_preqProfiles) {
            m_mgr.m_preqProfiles->m_state = WQWEBSTATEK_Failed;
            pworker->Release(m_mgr.m_preqProfiles);
        }
        pworker->Reap();
        DeleteCpWebRequest(&m_mgr.m_preqInvitesGet);
        *PTnwNet() = CTnwNet();
        g_localPlatformIdentity = m_identitySaved;
        SetCrossFamily(false);
    }
    static void SetCrossFamily(bool f)
    {
        CVariant var;
        var.AssignInt(f ? 1 : 0);
        PNetConfigManager()->m_asource[CFGDK_Latest].data.StoreValue(kkeyCrossFamilyInvites, var);
    }
    // The ring is never pumped here: the test answers each call itself.
    void Unqueue()
    {
        m_mgr.m_cQueue = 0;
        m_mgr.m_iQueueHead = 0;
        for (CCpWebRequest *&preq : m_mgr.m_apreqQueue)
            preq = nullptr;
    }
    void Poll(const char *pszInvites)
    {
        m_mgr.OnInviteEvent();
        ASSERT_NE(m_mgr.m_preqInvitesGet, nullptr);
        EXPECT_STREQ(m_mgr.m_preqInvitesGet->m_http.m_strUrl.Psz(),
                     "https://cp.test/api/v1/invites?env=cv-int&userid=4242");
        Unqueue();
        Answer(m_mgr.m_preqInvitesGet, 200, pszInvites);
        m_mgr.UpdateInvites();
    }
    // The profile lookup ends with that state and answer.
    void LookUp(int32_t state, const char *pszProfiles)
    {
        ASSERT_EQ(m_mgr.m_inboxState, CCpWebMgr::kinboxLookingUp);
        CWqwebRequest *preq = m_mgr.m_preqProfiles;
        ASSERT_NE(preq, nullptr);
        CWqwebWorker *pworker = PWqwebWorker();
        pworker->m_cRing = 0;
        pworker->m_iRingHead = 0;
        for (CWqwebRequest *&preqRing : pworker->m_apreqRing)
            preqRing = nullptr;
        m_mgr.UpdateInvites(); // still queued: waits
        EXPECT_EQ(m_mgr.m_inboxState, CCpWebMgr::kinboxLookingUp);
        CWqwebPageWriter writer;
        ASSERT_TRUE(writer.FWrite(pszProfiles, std::strlen(pszProfiles)));
        const uint64_t cb = writer.m_cb;
        preq->m_response.Attach(writer.PDetach(), cb, true);
        preq->m_error = state == WQWEBSTATEK_Failed ? int32_t(0x80550001) : 0;
        preq->m_state = state;
        m_mgr.UpdateInvites();
        EXPECT_EQ(m_mgr.m_preqProfiles, nullptr); // released whatever the outcome
    }
    void Deleted()
    {
        ASSERT_EQ(m_mgr.m_inboxState, CCpWebMgr::kinboxDeleting);
        ASSERT_NE(m_mgr.m_preqInvitesDelete, nullptr);
        EXPECT_EQ(m_mgr.m_preqInvitesDelete->m_http.m_method, kHttpDelete);
        Unqueue();
        Answer(m_mgr.m_preqInvitesDelete, 500, ""); // its result is not looked at
        m_mgr.UpdateInvites();
    }
    void SessionChecked(int32_t status, const std::string &strBody)
    {
        ASSERT_EQ(m_mgr.m_inboxState, CCpWebMgr::kinboxChecking);
        ASSERT_NE(m_mgr.m_preqSessionGet, nullptr);
        Unqueue();
        Answer(m_mgr.m_preqSessionGet, status, strBody.c_str());
        m_mgr.UpdateInvites();
    }

    CCpWebMgr m_mgr;
    CInboxListener m_listener;
    SPlatformId m_identitySaved;
};

// Two invitations from one sender make one inbox entry (the later) and two list elements; an
// invitation into a console player's session is dropped for a Steam player.
TEST_F(CrossPlayInbox, PollDeliversCheckedInvitationsWithLookedUpNames)
{
    Poll(R"({"invites":[{"sessionid":"s-a","online_id":"x","from":"11"},)"
         R"({"sessionid":"s-b","online_id":"x","from":"22"},)"
         R"({"sessionid":"s-c","online_id":"x","from":"11"}]})");
    EXPECT_EQ(m_mgr.m_vlookupId, (std::vector<uint64_t>{11, 22}));
    LookUp(WQWEBSTATEK_Succeeded, R"({"profiles":[{"onlineId":"Ada"},{"onlineId":"Bo"}]})");
    Deleted();
    EXPECT_STREQ(m_mgr.m_preqSessionGet->m_http.m_strUrl.Psz(),
                 "https://cp.test/api/v1/sessions?env=cv-int&sessionid=s-a&non_tnw_userid=4242");
    SessionChecked(200, SessionAnswer(kplatkSteam, 5, 6));
    EXPECT_STREQ(m_mgr.m_preqSessionGet->m_http.m_strUrl.Psz(),
                 "https://cp.test/api/v1/sessions?env=cv-int&sessionid=s-b&non_tnw_userid=4242");
    SessionChecked(200, SessionAnswer(kplatkConsole1, 5, 6)); // another family: dropped
    SessionChecked(200, SessionAnswer(kplatkStorefront2, 5, 6));
    EXPECT_EQ(m_mgr.m_inboxState, CCpWebMgr::kinboxIdle);
    EXPECT_TRUE(m_listener.vvview.empty());

    m_mgr.UpdateInvites(); // idle: delivers
    ASSERT_EQ(m_listener.vvview.size(), 1u);
    EXPECT_EQ(m_listener.vvview[0], (std::vector<View>{{"Ada", 0}, {"Ada", 0}}));
    ASSERT_EQ(m_mgr.m_vinviteReceived.size(), 1u);
    EXPECT_STREQ(m_mgr.m_vinviteReceived[0].szSessionId, "s-c");
    EXPECT_EQ(m_mgr.m_vinviteReceived[0].ownerKind, kplatkStorefront2);
    EXPECT_TRUE(m_mgr.m_vinviteNew.empty());
    m_mgr.UpdateInvites();
    EXPECT_EQ(m_listener.vvview.size(), 1u); // once per poll

    // With the switch on, a console player's session is kept; a known sender is not looked up twice.
    SetCrossFamily(true);
    Poll(R"({"invites":[{"sessionid":"s-d","online_id":"x","from":"22"}]})");
    EXPECT_EQ(m_mgr.m_vlookupId, (std::vector<uint64_t>{11, 22}));
    LookUp(WQWEBSTATEK_Succeeded, R"({"profiles":[{"onlineId":"Ada"},{"onlineId":"Bo"}]})");
    Deleted();
    SessionChecked(200, SessionAnswer(kplatkConsole0, 5, 6));
    m_mgr.UpdateInvites();
    ASSERT_EQ(m_listener.vvview.size(), 2u);
    EXPECT_EQ(m_listener.vvview[1], (std::vector<View>{{"Bo", 1}}));
}

// A session that cannot be read, or whose record lacks its owner, drops its invitation.
TEST_F(CrossPlayInbox, UnreadableSessionsDropTheirInvitations)
{
    struct SCase
    {
        int32_t status;
        std::string strBody;
    };
    const SCase acase[] = {
        {503, ""},
        {200, SessionAnswer(-1, 5, 6)},
        {200, SessionAnswer(kplatkSteam, 0, 6)},
        {200, SessionAnswer(kplatkSteam, 5, 0)},
        {200, SessionAnswer(kplatkSteam, 5, 6, -1)}, // 41 bytes
        {200, SessionAnswer(kplatkSteam, 5, 6, 1)},  // 43 bytes
        {200, "{}"},
    };
    std::string strInvites = R"({"invites":[)";
    for (size_t i = 0; i < std::size(acase); ++i)
        strInvites += std::string(i ? "," : "") + R"({"sessionid":"s)" + std::to_string(i) +
                      R"(","online_id":"x","from":"11"})";
    Poll((strInvites + "]}").c_str());
    LookUp(WQWEBSTATEK_Succeeded, R"({"profiles":[{"onlineId":"Ada"}]})");
    Deleted();
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.strBody);
        SessionChecked(c.status, c.strBody);
    }
    EXPECT_EQ(m_mgr.m_inboxState, CCpWebMgr::kinboxIdle);
    EXPECT_TRUE(m_mgr.m_vinviteNew.empty());
    m_mgr.UpdateInvites();
    EXPECT_TRUE(m_listener.vvview.empty());
}

// Failed or empty polls go idle without deleting anything on the service or telling scripts.
TEST_F(CrossPlayInbox, FailedAndEmptyPollsEndIdle)
{
    CNetErrorQueue &errq = *PNetErrorQueue();
    errq.Update();
    errq.m_cRecent = 0;

    // Empty: no lookup, no delete, no signal.
    Poll(R"({"invites":[]})");
    EXPECT_EQ(m_mgr.m_inboxState, CCpWebMgr::kinboxIdle);
    EXPECT_EQ(m_mgr.m_preqProfiles, nullptr);
    EXPECT_EQ(m_mgr.m_preqInvitesGet, nullptr);

    // Failed and malformed answers.
    for (const char *pszBody :
         {"", R"({"invites":[{"sessionid":"s","online_id":"x","from":11}]})", R"({"invites":{}})",
          R"({"invites":[{"sessionid":5,"online_id":"x","from":"1"}]})"}) {
        SCOPED_TRACE(pszBody);
        m_mgr.OnInviteEvent();
        Unqueue();
        Answer(m_mgr.m_preqInvitesGet, *pszBody ? 200 : 500, pszBody);
        m_mgr.UpdateInvites();
        EXPECT_EQ(m_mgr.m_inboxState, CCpWebMgr::kinboxIdle);
        EXPECT_EQ(m_mgr.m_preqInvitesGet, nullptr);
        EXPECT_TRUE(m_mgr.m_vinviteNew.empty());
    }

    // A failed lookup, and an answer the reader refuses: nothing deleted, nothing delivered.
    for (int32_t state : {int32_t(WQWEBSTATEK_Failed), int32_t(WQWEBSTATEK_Succeeded)}) {
        SCOPED_TRACE(state);
        Poll(R"({"invites":[{"sessionid":"s","online_id":"x","from":"11"}]})");
        LookUp(state, R"({"profiles":[7]})");
        EXPECT_EQ(m_mgr.m_inboxState, CCpWebMgr::kinboxIdle);
        EXPECT_EQ(m_mgr.m_preqInvitesDelete, nullptr);
        m_mgr.UpdateInvites();
        EXPECT_TRUE(m_listener.vvview.empty());
    }

    // A poll is refused while one runs.
    Poll(R"({"invites":[{"sessionid":"s","online_id":"x","from":"11"}]})");
    m_mgr.OnInviteEvent();
    EXPECT_EQ(m_mgr.m_preqInvitesGet, nullptr);
    EXPECT_EQ(m_mgr.m_inboxState, CCpWebMgr::kinboxLookingUp);
    errq.Update();
}

// Dismissed entries make room at delivery: the last entry moves into the gap.
TEST_F(CrossPlayInbox, DismissedEntriesAreReplacedAtTheNextDelivery)
{
    for (const char *psz : {"A", "B", "C"}) {
        SCpInvite invite;
        invite.strOnlineId = CStr(psz);
        m_mgr.m_vinviteReceived.push_back(invite);
    }
    m_mgr.DismissInvite(1);
    m_mgr.DismissInvite(7); // not an entry: ignored
    EXPECT_EQ(m_listener.cChanged, 1);
    CSpliceList *plist = m_mgr.PListPendingInvites();
    ASSERT_NE(plist, nullptr);
    plist->Retain();
    EXPECT_EQ(Views(plist), (std::vector<View>{{"A", 0}, {"C", 2}}));
    plist->Release();

    SCpInvite invite;
    invite.strOnlineId = CStr("D");
    invite.ownerKind = kplatkSteam;
    m_mgr.m_vinviteNew.push_back(invite);
    m_mgr.m_inboxState = CCpWebMgr::kinboxIdle;
    m_mgr.UpdateInvites();
    ASSERT_EQ(m_mgr.m_vinviteReceived.size(), 3u);
    EXPECT_STREQ(m_mgr.m_vinviteReceived[1].strOnlineId.Psz(), "C");
    EXPECT_STREQ(m_mgr.m_vinviteReceived[2].strOnlineId.Psz(), "D");
    ASSERT_EQ(m_listener.vvview.size(), 1u);
    EXPECT_EQ(m_listener.vvview[0], (std::vector<View>{{"D", 2}}));
}

// The scripts' inbox operations work on the program's manager: the list shows pending entries
// only; accepting joins a pending entry's session and clears it, a cleared one joins nothing.
TEST(CrossPlayInviteNatives, ListClearAndAcceptTheProgramsInbox)
{
    CInboxListener listener;
    listener.Subscribe(kSignalInvitesChanged);
    CCpWebMgr &mgr = *PCpWebMgr();
    for (const char *psz : {"A", "B"}) {
        SCpInvite invite;
        invite.strOnlineId = CStr(psz);
        std::strcpy(invite.szSessionId, psz[0] == 'A' ? "sess-a" : "sess-b");
        mgr.m_vinviteReceived.push_back(invite);
    }
    CWqMgr &wqmgr = *PWqMgr();
    const int stateHandshake = g_netsession.m_stateJoinHandshake;
    const int32_t sessionPhase = wqmgr.m_sessionPhase;
    const int32_t joinState = wqmgr.m_joinState;
    g_netsession.m_stateJoinHandshake = 2; // a join may start

    NativeClearInvite(nullptr, 0);
    NativeClearInvite(nullptr, -1); // no entry: ignored
    EXPECT_EQ(listener.cChanged, 1);
    NativeAcceptCrossPlatformInvite(nullptr, 0); // cleared: no join
    EXPECT_EQ(wqmgr.m_szJoinTarget[0], '\0');
    CSpliceList *plist = NativeListPendingInvites(nullptr);
    ASSERT_NE(plist, nullptr);
    plist->Retain();
    EXPECT_EQ(Views(plist), (std::vector<View>{{"B", 1}}));
    plist->Release();

    NativeAcceptCrossPlatformInvite(nullptr, 1);
    EXPECT_STREQ(wqmgr.m_szJoinTarget, "sess-b");
    EXPECT_FALSE(mgr.m_vinviteReceived[1].fPending);
    EXPECT_EQ(listener.cChanged, 3);
    plist = NativeListPendingInvites(nullptr);
    ASSERT_NE(plist, nullptr);
    plist->Retain();
    EXPECT_EQ(plist->count, 0);
    plist->Release();

    listener.UnsubscribeAll();
    mgr.m_vinviteReceived.clear();
    g_netsession.m_stateJoinHandshake = stateHandshake;
    wqmgr.m_szJoinTarget[0] = '\0';
    wqmgr.m_fJoinByInvite = false;
    wqmgr.m_sessionPhase = sessionPhase;
    wqmgr.m_joinState = joinState;
}

} // namespace
