#include "ne/anim/lipsync.h"
#include "ne/converse/conversation.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/core/frameclock.h"
#include "ne/sound/rumblesound.h"
#include "tests/ne/natives/nativebyname.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int32_t kcidConversationData = 1091;
constexpr uint64_t kidTemplate = 0x5151, kidTemplateOther = 0x5252;
constexpr uint8_t kidMachineRemote = 2;

struct ConversationNatives : SWorldObjectsFixture
{
    CConversation *PConversation(uint64_t idTemplate, int32_t state)
    {
        CLo *plo = PSpawn(kcidConversationData, idTemplate);
        EXPECT_EQ(plo->ClassId(), kcidConversation);
        auto *pcnv = static_cast<CConversation *>(plo);
        pcnv->SetState(state);
        return pcnv;
    }

    static void StopAll(uint64_t oid, bool fIncludeRemote, uint32_t grf)
    {
        struct alignas(8)
        {
            uint64_t oidconversation;
            bool fincluderemote;
        } block = {oid, fIncludeRemote};
        PfnThunkOfNative("stopallcnv")(nullptr, &block, grf);
    }
};

TEST_F(ConversationNatives, StopAllStopsTheTemplatesOwnConversationsAndAsksOwnersForTheRest)
{
    CNetSession *psession = PNetSession();
    psession->m_aeventOut.clear();
    psession->m_grfPeer |= 1u << kidMachineRemote;

    CConversation *pcnvOwned = PConversation(kidTemplate, kcnvstatePlaying);
    CConversation *pcnvOther = PConversation(kidTemplateOther, kcnvstatePlaying);
    CConversation *pcnvRemote = PConversation(kidTemplate, kcnvstatePlaying);
    CSnapObject snapobj;
    snapobj.m_id = 0x10000042;
    snapobj.m_idMachineOwner = kidMachineRemote;
    pcnvRemote->m_psnapobj = &snapobj;
    pcnvRemote->m_replicationMode = 1;

    // Without the remote flag (omitted: false) only the owned conversation of the template stops.
    StopAll(kidTemplate, true, 1);
    EXPECT_EQ(pcnvOwned->m_state, kcnvstateStopped);
    EXPECT_EQ(pcnvOther->m_state, kcnvstatePlaying);
    EXPECT_EQ(pcnvRemote->m_state, kcnvstatePlaying);
    EXPECT_TRUE(psession->m_aeventOut.empty());

    // With it the remote one's owner is asked: {net id, reason + 1 = 0}; it plays on here.
    StopAll(kidTemplate, true, 3);
    EXPECT_EQ(pcnvRemote->m_state, kcnvstatePlaying);
    ASSERT_EQ(psession->m_aeventOut.size(), 1u);
    const SNetEventOut &event = psession->m_aeventOut[0];
    EXPECT_EQ(event.m_idEvent, kidEventStopCnv);
    EXPECT_EQ(event.m_idMachine, kidMachineRemote);
    CBitReader reader(event.m_aw, 4);
    EXPECT_EQ(reader.ReadBits(32), snapobj.m_id);
    EXPECT_EQ(reader.ReadBits(2), 0u);
    EXPECT_EQ(pcnvOther->m_state, kcnvstatePlaying);

    pcnvRemote->m_psnapobj = nullptr;
    psession->m_grfPeer &= ~(1u << kidMachineRemote);
    psession->m_aeventOut.clear();
}

TEST_F(ConversationNatives, EveryStopEndsAConversationWithNothingToResume)
{
    // {state, interrupt state, reason} -> stopped, with the change stamped.
    const struct
    {
        int32_t state, interruptState, reason;
        bool fStops;
    } acase[] = {
        {kcnvstateReadying, -1, 1, true}, // before choosing every reason stops
        {kcnvstatePlaying, -1, -1, true},
        {kcnvstatePlaying, -1, 0, true},     // no line played: no resume point
        {kcnvstateInterrupted, 1, 2, false}, // already interrupted: nothing
        {kcnvstateInterrupted, 1, -1, true},
    };
    for (const auto &c : acase) {
        CConversation *pcnv = PConversation(kidTemplate, c.state);
        pcnv->m_interruptState = c.interruptState;
        const int32_t tickBefore = pcnv->m_tickState;
        g_frameclock.m_aclk[CLOCKK_Game].m_tick += 10;
        pcnv->RequestStop(c.reason);
        EXPECT_EQ(pcnv->m_state, c.fStops ? kcnvstateStopped : c.state) << c.state << " " << c.reason;
        EXPECT_EQ(pcnv->m_tickState, c.fStops ? g_frameclock.m_aclk[CLOCKK_Game].m_tick : tickBefore);
    }
}

TEST_F(ConversationNatives, StopSpeakingEndsTheSpeakersPlayingLinesOnly)
{
    using Lipsync::g_linemanager;
    CLo *ploA = PSpawn(kcidLoData, 0xa);
    CLo *ploB = PSpawn(kcidLoData, 0xb);
    CLo *ploLipAnim = PSpawn(kcidLoData, 0xc, ploA);
    CLo *ploWatch = ploLipAnim;
    ploLipAnim->referrers.Add(&ploWatch);
    std::vector<CSound *> apsound;
    const auto line = [&](CLo *ploSpeaker, CLo *ploLip, bool fPlaying, bool fActive) {
        auto *pline = new Lipsync::SVoiceLine;
        pline->m_ploSpeaker = ploSpeaker;
        pline->m_ploLipAnim = ploLip;
        pline->m_psound = new CSound;
        pline->m_psound->m_fActive = fActive;
        ++pline->m_psound->refcount; // the test's own
        apsound.push_back(pline->m_psound);
        Lipsync::CLineManager::Append(fPlaying ? &g_linemanager.m_listPlaying : &g_linemanager.m_listWaiting,
                                      pline);
    };
    line(ploA, ploLipAnim, true, true);
    line(ploA, nullptr, true, false);
    line(ploB, nullptr, true, true);
    line(ploA, nullptr, false, true);

    const auto stop = [](CLo *plo) {
        CLo *ablock[1] = {plo};
        PfnThunkOfNative("stopspeaking")(nullptr, ablock, 1);
    };
    stop(nullptr);
    EXPECT_EQ(apsound[0]->refcount, 2);
    stop(ploA);
    // A's playing lines are gone: the playing sound fades over 0.1 s, the ended one is left
    // alone, both are let go; its lip animation is destroyed.
    EXPECT_EQ(apsound[0]->m_dtFadeOut, 0.1f);
    EXPECT_EQ(apsound[1]->m_dtFadeOut, -1.0f);
    EXPECT_EQ(apsound[0]->refcount, 1);
    EXPECT_EQ(apsound[1]->refcount, 1);
    EXPECT_TRUE(!ploWatch || ploWatch->FDestroying());
    // B's line and A's waiting line stay.
    ASSERT_NE(g_linemanager.m_listPlaying.pHead, nullptr);
    EXPECT_EQ(g_linemanager.m_listPlaying.pHead, g_linemanager.m_listPlaying.pTail);
    EXPECT_EQ(g_linemanager.m_listPlaying.pHead->m_ploSpeaker, ploB);
    ASSERT_NE(g_linemanager.m_listWaiting.pHead, nullptr);
    EXPECT_EQ(apsound[2]->m_dtFadeOut, -1.0f);
    EXPECT_EQ(apsound[3]->refcount, 2);

    g_linemanager.Clear();
    EXPECT_EQ(g_linemanager.m_listWaiting.pHead, nullptr);
    EXPECT_EQ(g_linemanager.m_listPlaying.pTail, nullptr);
    if (ploWatch)
        ploWatch->referrers.Remove(&ploWatch);
    for (CSound *psound : apsound)
        ReleaseSound(psound);
}

} // namespace
