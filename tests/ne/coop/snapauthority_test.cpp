#include "ne/coop/netsession.h"
#include "ne/coop/snapauthority.h"
#include "ne/coop/snapobject.h"
#include "ne/object/lo.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Notes each answer it hears into a shared log as "<name><state>".
struct SRecordingListener final : CSnapshotAuthorityListener
{
    SRecordingListener(std::string *pstrLog, char ch) : m_pstrLog(pstrLog), m_ch(ch) {}
    void OnAuthorityResult(int32_t state) override
    {
        *m_pstrLog += m_ch;
        *m_pstrLog += char('0' + state);
    }
    std::string *m_pstrLog;
    char m_ch;
};

CSnapshotAuthorityThunk *PHandleNew(int32_t state)
{
    CSnapshotAuthorityThunk *phandle = new CSnapshotAuthorityThunk(7, state);
    CSnapshotAuthorityThunk::AddRef(phandle);
    return phandle;
}

TEST(SnapAuthority, DecidedHandlesAnswerDuringAttachAndLinkNobody)
{
    for (int32_t state : {kstateAuthorityRefused, kstateAuthorityGranted}) {
        std::string strLog;
        CSnapshotAuthorityThunk *phandle = PHandleNew(state);
        {
            SRecordingListener listener(&strLog, 'a');
            CSnapshotAuthorityListener::Attach(phandle, &listener);
            EXPECT_EQ(strLog, std::string("a") + char('0' + state));
            EXPECT_EQ(phandle->m_plistenerFirst, nullptr);
            EXPECT_EQ(listener.HandleState(), state);
            EXPECT_EQ(phandle->refcount, 2) << "the listener holds the handle";
        }
        EXPECT_EQ(phandle->refcount, 1);
        CSnapshotAuthorityThunk::Release(phandle);
    }
}

TEST(SnapAuthority, AnAnswerReachesEveryLinkedListenerOnceNewestFirst)
{
    std::string strLog;
    CSnapshotAuthorityThunk *phandle = PHandleNew(kstateAuthorityPending);
    SRecordingListener listenerA(&strLog, 'a'), listenerB(&strLog, 'b');
    {
        SRecordingListener listenerGone(&strLog, 'g');
        CSnapshotAuthorityListener::Attach(phandle, &listenerA);
        CSnapshotAuthorityListener::Attach(phandle, &listenerGone);
        CSnapshotAuthorityListener::Attach(phandle, &listenerB);
    } // a listener destroyed while waiting leaves the list
    EXPECT_TRUE(strLog.empty());
    phandle->SetState(kstateAuthorityPending);
    EXPECT_TRUE(strLog.empty()) << "the same state tells nobody";
    phandle->SetState(kstateAuthorityGranted);
    EXPECT_EQ(strLog, "b2a2");
    EXPECT_EQ(phandle->m_plistenerFirst, nullptr);
    phandle->SetState(kstateAuthorityGranted);
    EXPECT_EQ(strLog, "b2a2");
    CSnapshotAuthorityThunk::Release(phandle);
    EXPECT_EQ(phandle->refcount, 2) << "each listener still holds its handle";
}

TEST(SnapAuthority, AttachingElsewhereDropsTheEarlierHandle)
{
    std::string strLog;
    CSnapshotAuthorityThunk *phandleOld = PHandleNew(kstateAuthorityPending);
    CSnapshotAuthorityThunk *phandleNew = PHandleNew(kstateAuthorityGranted);
    SRecordingListener listener(&strLog, 'a');
    CSnapshotAuthorityListener::Attach(phandleOld, &listener);
    CSnapshotAuthorityListener::Attach(phandleNew, &listener);
    EXPECT_EQ(phandleOld->refcount, 1);
    EXPECT_EQ(strLog, "a2");
    CSnapshotAuthorityThunk::Release(phandleOld);
    CSnapshotAuthorityThunk::Release(phandleNew);
}

struct SnapObjectAuthority : testing::Test
{
    SnapObjectAuthority()
    {
        m_snap.m_id = 0x30000005u;
        m_session.m_idMachineLocal = 1;
        m_session.m_grfPeer = 1u << 2;
        m_session.m_aeventOut.clear();
    }
    ~SnapObjectAuthority() override
    {
        m_session.m_idMachineLocal = 0;
        m_session.m_grfPeer = 0;
        m_session.m_aeventOut.clear();
    }
    CNetSession &m_session = *PNetSession();
    CSnapObject m_snap;
};

TEST_F(SnapObjectAuthority, RequestsAreGrantedHereRefusedWhileReelectingElsePendingWithTheOwner)
{
    const struct
    {
        const char *pszName;
        uint8_t idOwner;
        uint32_t grf;
        int32_t state;
        size_t cmsg;
    } acase[] = {
        {"owned here", 1, 0, kstateAuthorityGranted, 0},
        {"an owner re-election runs", 2, kfSnapObjReelecting, kstateAuthorityRefused, 0},
        {"owned by a peer", 2, 0, kstateAuthorityPending, 1},
        {"owner unknown", 255, 0, kstateAuthorityPending, 0},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        m_snap.m_idMachineOwner = c.idOwner;
        m_snap.m_grf = c.grf;
        m_session.m_aeventOut.clear();
        CSnapshotAuthorityThunk *phandle = m_snap.RequestAuthority(nullptr);
        EXPECT_EQ(phandle->m_state, c.state);
        EXPECT_EQ(phandle->m_idObject, int32_t(m_snap.m_id));
        EXPECT_EQ(m_session.FAuthorityPending(m_snap.m_id), c.state == kstateAuthorityPending);
        ASSERT_EQ(m_session.m_aeventOut.size(), c.cmsg);
        if (c.cmsg) {
            EXPECT_EQ(m_session.m_aeventOut[0].m_idMachine, 2);
            EXPECT_EQ(m_session.m_aeventOut[0].m_aw[0], m_snap.m_id) << "\"SnapReq\" carries the id";
        }
        CSnapshotAuthorityThunk::Release(phandle);
        EXPECT_EQ(m_snap.m_phandleAuthority, nullptr) << "the object's back pointer goes with the handle";
        m_session.RemovePendingAuthority(m_snap.m_id);
    }
}

TEST_F(SnapObjectAuthority, ALiveRequestIsSharedAndAnObjectThatGoesLeavesThePendingTable)
{
    std::string strLog;
    SRecordingListener listener(&strLog, 'a');
    {
        CSnapObject snap;
        snap.m_id = 0x20000009u;
        snap.m_idMachineOwner = 2;
        CSnapshotAuthorityThunk *phandle = snap.RequestAuthority(nullptr);
        CSnapshotAuthorityThunk *phandleAgain = snap.RequestAuthority(&listener);
        EXPECT_EQ(phandleAgain, phandle);
        EXPECT_EQ(m_session.m_aeventOut.size(), 1u) << "one request while it lives";
        CSnapshotAuthorityThunk::Release(phandle);
        CSnapshotAuthorityThunk::Release(phandleAgain);
        EXPECT_TRUE(m_session.FAuthorityPending(snap.m_id));
    }
    EXPECT_FALSE(m_session.FAuthorityPending(0x20000009u));
    EXPECT_TRUE(strLog.empty());
}

TEST(LoAuthority, UnreplicatedObjectsGetADecidedHandleForNoObject)
{
    for (int32_t mode : {-1, 2}) {
        CLo lo;
        lo.m_replicationMode = mode;
        CSnapshotAuthorityThunk *phandle = lo.MakeAuthorityHandle(nullptr);
        EXPECT_EQ(phandle->m_idObject, -1);
        EXPECT_EQ(phandle->m_state, mode == -1 ? kstateAuthorityGranted : kstateAuthorityRefused);
        CSnapshotAuthorityThunk::Release(phandle);
        // A script's request answers a decided handle at once.
        phandle = lo.RequestAuthority();
        ASSERT_NE(phandle, nullptr);
        EXPECT_EQ(phandle->refcount, 1);
        CSnapshotAuthorityThunk::Release(phandle);
    }
}

TEST_F(SnapObjectAuthority, AScriptRequestOnAPendingObjectWaitsAndAnswersNothing)
{
    CLo lo;
    lo.m_replicationMode = 2;
    m_snap.m_idMachineOwner = 2;
    lo.m_psnapobj = &m_snap;
    EXPECT_EQ(lo.RequestAuthority(), nullptr);
    // No script thread ran, so nothing waits: the handle had no holder left and went.
    EXPECT_EQ(m_snap.m_phandleAuthority, nullptr);
    lo.m_psnapobj = nullptr;
    m_session.RemovePendingAuthority(m_snap.m_id);
}

} // namespace
