#include "extern/standin/soundengine/soundengine.h"
#include "ne/core/frameclock.h"
#include "ne/math/vec.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "tests/support/soundinfo.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundmodes.h"
#include "ne/sound/soundplay.h"
#include "ne/sound/worldsound.h"
#include "ne/world/gamemode.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t khashOnce = 0x100, khashLoop = 0x200, khashUnknown = 0x300;
constexpr uint32_t kidOnce = 51, kidLoop = 52;

bool FEmitterListed(const CSoundEmitter *pemitterFind)
{
    for (CSoundEmitter *pemitter = CSoundEmitter::PFirst(); pemitter; pemitter = pemitter->m_pemitterNext) {
        if (pemitter == pemitterFind)
            return true;
    }
    return false;
}

// A sound-info table with one event that plays once and one that loops.
struct SoundInstances : testing::Test
{
    SoundInstances()
    {
        // Global events go to the engine's own game object, which the sound manager registers
        // at start-up.
        sndeng::RegisterGameObj(kgameobjEngine, "Engine");
        m_info.AddEvent(khashOnce, kidOnce, 0, false);
        m_info.AddEvent(khashLoop, kidLoop, 0, true);
    }
    ~SoundInstances() override
    {
        CSoundEmitter::UpdateAll();
    }

    // One frame of the sound layer.
    static void Frame()
    {
        g_soundmanager.Update();
        g_soundmanager.UpdateEmitters();
    }

    STestSoundInfo m_info;
};

} // namespace

TEST_F(SoundInstances, AReleasedSoundPlaysToItsEndAndThenItsEmitterGoes)
{
    CSound *psound = PlaySoundOnObjectBone(khashOnce, nullptr, -1, {1, 2, 3, 1});
    ASSERT_NE(psound, nullptr);
    CSoundInstance *pinst = psound->m_pinstance;
    CSoundEmitter *pemitter = psound->m_pemitter;
    EXPECT_TRUE(FIsSoundActive(psound)); // not yet posted
    Frame();
    ASSERT_EQ(pinst->m_state, SOUNDINSTS_Playing);
    const uint32_t idPlaying = pinst->m_idPlaying;
    EXPECT_TRUE(sndeng::FIsPlaying(idPlaying));
    EXPECT_EQ(sndeng::CEventPosted(kidOnce, pemitter->m_gameobj), 1);

    ReleaseSound(psound);
    Frame();
    EXPECT_TRUE(sndeng::FIsPlaying(idPlaying)); // let go, it still finishes
    EXPECT_TRUE(FEmitterListed(pemitter));

    sndeng::EndEvent(idPlaying);
    Frame(); // the end report is taken, the instance ends and goes, and so does the emitter
    EXPECT_FALSE(FEmitterListed(pemitter));
}

TEST_F(SoundInstances, ALoopingSoundStopsOnceNothingHoldsIt)
{
    CSound *psound = PlaySoundNoEmitter(khashLoop);
    ASSERT_NE(psound, nullptr);
    CSoundEmitter *pemitter = psound->m_pemitter;
    Frame();
    const uint32_t idPlaying = psound->m_pinstance->m_idPlaying;
    ASSERT_TRUE(sndeng::FIsPlaying(idPlaying));
    ReleaseSound(psound);
    Frame();
    EXPECT_FALSE(sndeng::FIsPlaying(idPlaying));
    EXPECT_FALSE(FEmitterListed(pemitter));
}

TEST_F(SoundInstances, StoppedEndedByTheEngineOrUnknownSoundsAreNotActive)
{
    // Stopped: silent at once.
    CSound *psoundStopped = PlaySoundNoEmitter(khashOnce);
    Frame();
    const uint32_t idPlaying = psoundStopped->m_pinstance->m_idPlaying;
    psoundStopped->Stop();
    EXPECT_FALSE(FIsSoundActive(psoundStopped));
    EXPECT_FALSE(sndeng::FIsPlaying(idPlaying));

    // Ended by the engine while held: inactive after the next frame's report.
    CSound *psoundEnded = PlaySoundNoEmitter(khashOnce);
    Frame();
    sndeng::EndEvent(psoundEnded->m_pinstance->m_idPlaying);
    EXPECT_TRUE(FIsSoundActive(psoundEnded));
    Frame();
    EXPECT_FALSE(FIsSoundActive(psoundEnded));

    // Unknown: never posted.
    CSound *psoundUnknown = PlaySoundNoEmitter(khashUnknown);
    ASSERT_NE(psoundUnknown, nullptr);
    Frame();
    EXPECT_FALSE(FIsSoundActive(psoundUnknown));
    EXPECT_EQ(psoundUnknown->m_pinstance->m_state, SOUNDINSTS_Finalised);

    EXPECT_EQ(PlaySoundNoEmitter(~0ull), nullptr);
    EXPECT_EQ(PlaySoundOnObjectBone(~0ull, nullptr, -1, g_vecZero), nullptr);
    for (CSound *psound : {psoundStopped, psoundEnded, psoundUnknown})
        ReleaseSound(psound);
}

TEST_F(SoundInstances, AFadeEndsTheSoundByItsEndAtTheLatestAndAStopEventIsCutAfterTwentySeconds)
{
    constexpr uint64_t khashWithStop = 0x400;
    constexpr uint32_t kidWithStop = 53, kidStop = 54;
    m_info.AddEvent(khashWithStop, kidWithStop, kidStop, false);
    int32_t &tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    const int32_t tickSaved = tickNow;

    // Faded before the post: it never plays.
    CSound *psoundEarly = PlaySoundNoEmitter(khashOnce);
    psoundEarly->FadeOut(1.0f);
    Frame();
    EXPECT_EQ(sndeng::CEventPosted(kidOnce, psoundEarly->m_pemitter->m_gameobj), 0);
    EXPECT_FALSE(FIsSoundActive(psoundEarly));

    // A fade of 0 s with no end report: still heard until 144 ticks have passed.
    CSound *psoundFade = PlaySoundNoEmitter(khashOnce);
    Frame();
    const uint32_t idPlaying = psoundFade->m_pinstance->m_idPlaying;
    psoundFade->FadeOut(0.0f);
    EXPECT_EQ(sndeng::MsFadeAsked(idPlaying), 0);
    tickNow += 143;
    Frame();
    EXPECT_TRUE(FIsSoundActive(psoundFade));
    tickNow += 1;
    Frame();
    EXPECT_FALSE(FIsSoundActive(psoundFade));
    EXPECT_FALSE(sndeng::FIsPlaying(idPlaying));

    // Its own stop event instead of a fade; cut off after 20 s without an end.
    CSound *psoundStopEvent = PlaySoundNoEmitter(khashWithStop);
    Frame();
    psoundStopEvent->FadeOut(2.0f);
    const uint64_t gameobj = psoundStopEvent->m_pemitter->m_gameobj;
    EXPECT_EQ(sndeng::CEventPosted(kidStop, gameobj), 1);
    EXPECT_EQ(sndeng::MsFadeAsked(psoundStopEvent->m_pinstance->m_idPlaying), -1);
    tickNow += 20 * 1440 - 1;
    Frame();
    EXPECT_TRUE(FIsSoundActive(psoundStopEvent));
    tickNow += 1;
    Frame();
    EXPECT_FALSE(FIsSoundActive(psoundStopEvent));

    tickNow = tickSaved;
    for (CSound *psound : {psoundEarly, psoundFade, psoundStopEvent})
        ReleaseSound(psound);
}

TEST_F(SoundInstances, ASeekSetBeforeThePostIsAppliedOnTheFirstPlayingUpdateAndClearsItself)
{
    for (const bool fTracked : {true, false}) {
        CSound *psound = PlaySoundNoEmitter(khashOnce);
        CSoundInstance *pinst = psound->m_pinstance;
        if (fTracked)
            psound->EnablePlayPosition();
        pinst->SetSeekSeconds(2.5f);
        EXPECT_EQ(pinst->GetPlaySeconds(), 2.5f); // the request stands for the position meanwhile
        Frame();
        EXPECT_EQ(pinst->m_secSeek, fTracked ? -1.0f : 2.5f) << fTracked; // only tracked plays seek
        if (fTracked) {
            EXPECT_EQ(pinst->GetPlaySeconds(), 2.5f);
            sndeng::SetSourcePlayPosition(pinst->m_idPlaying, 3250);
            Frame();
            EXPECT_FLOAT_EQ(psound->GetPlaySeconds(), 3.25f);
        }
        psound->EnablePlayPosition(); // once posted: no longer taken
        EXPECT_EQ(pinst->m_fTrackPosition, uint8_t(fTracked));
        ReleaseSound(psound);
    }
}

TEST_F(SoundInstances, MarkersAreWatchedUpToEightAndReportedWithoutCase)
{
    CSound *psound = PlaySoundNoEmitter(khashOnce);
    CSoundInstance *pinst = psound->m_pinstance;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pinst->AddMarker(i == 3 ? "Hit" : "other"), i);
    EXPECT_EQ(pinst->AddMarker("ninth"), -1);
    Frame();
    EXPECT_TRUE(sndeng::GrfCallbackPosted(pinst->m_idPlaying) & sndeng::kCallbackMarker);
    sndeng::ReachMarker(pinst->m_idPlaying, "HIT");
    sndeng::ReachMarker(pinst->m_idPlaying, "unknown");
    EXPECT_TRUE(pinst->FMarkerHit(3));
    EXPECT_FALSE(pinst->FMarkerHit(2));
    EXPECT_FALSE(pinst->FMarkerHit(-1));
    EXPECT_EQ(pinst->ClearMarkerHit(3), 1u << 3);
    EXPECT_FALSE(pinst->FMarkerHit(3));
    EXPECT_EQ(pinst->AddMarker("late"), -1); // posted
    ReleaseSound(psound);
}

TEST_F(SoundInstances, ASoundWaitsForItsDelayTheStartMuteAndAModeHeldSinceItWasMade)
{
    int32_t &tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    const int32_t tickSaved = tickNow;
    CSound *psound = PlaySoundNoEmitter(khashOnce);
    CSoundInstance *pinst = psound->m_pinstance;
    pinst->SetStartDelay(0.5f);
    tickNow += 719;
    Frame();
    EXPECT_EQ(pinst->m_state, SOUNDINSTS_Created);
    tickNow += 1;
    g_soundmanager.m_cStartMute = 1;
    Frame();
    EXPECT_EQ(pinst->m_state, SOUNDINSTS_Created);
    g_soundmanager.m_cStartMute = 0;
    AcquireSoundMode(4);
    Frame();
    EXPECT_EQ(pinst->m_state, SOUNDINSTS_Created); // made with no mode held
    ReleaseSoundMode(4);
    Frame();
    EXPECT_EQ(pinst->m_state, SOUNDINSTS_Playing);
    tickNow = tickSaved;
    ReleaseSound(psound);
}

TEST_F(SoundInstances, ALineOrFilePlaysThroughOneExternalSourceAndIsCutPastItsMaximumDuration)
{
    int32_t &tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    const int32_t tickSaved = tickNow;
    CSound *psound = PlaySoundNoEmitter(khashOnce);
    CSoundInstance *pinst = psound->m_pinstance;
    pinst->SetFileName(CStr("vo_greeting_01"));
    pinst->m_secMaxDuration = 1.0f;
    Frame();
    const uint32_t idPlaying = pinst->m_idPlaying;
    ASSERT_EQ(sndeng::CExternalSource(idPlaying), 1);
    const std::u16string wstrFile = sndeng::ExternalSourceFile(idPlaying, 0);
    EXPECT_NE(wstrFile.find(u"vo_greeting_01.wem"), std::u16string::npos);
    tickNow += 1440 * 3 / 2 - 1; // under 1.5 s
    Frame();
    EXPECT_EQ(sndeng::MsFadeAsked(idPlaying), -1);
    tickNow += 1;
    Frame();
    EXPECT_EQ(sndeng::MsFadeAsked(idPlaying), 0);
    tickNow = tickSaved;
    ReleaseSound(psound);
}

TEST_F(SoundInstances, AOneShotOfALoopingEventNeverPlaysAndAQueuedOneReadsItsPointWhenPlayed)
{
    const int32_t cBefore = sndeng::IdPlayingLast();
    PlaySoundOneShot(khashLoop);
    Frame();
    EXPECT_EQ(sndeng::IdPlayingLast(), uint32_t(cBefore));

    PlaySoundOneShot(khashOnce);
    Frame();
    const uint32_t idPlaying = sndeng::IdPlayingLast();
    EXPECT_TRUE(sndeng::FIsPlaying(idPlaying));
    sndeng::EndEvent(idPlaying);
    Frame();

    SVec4 pos = {1, 2, 3, 1};
    g_soundmanager.QueueOneShot(nullptr, "splice", khashOnce, &pos);
    pos = {400, 500, 600, 1};
    const uint32_t idBefore = sndeng::IdPlayingLast();
    g_soundmanager.Update(); // played: its position is there until the emitter update
    CSoundEmitter *pemitter = CSoundEmitter::PFirst();
    ASSERT_NE(pemitter->m_pposHead, nullptr);
    EXPECT_EQ(pemitter->m_pposHead->m_offset.x, 400.0f);
    g_soundmanager.UpdateEmitters();
    ASSERT_EQ(sndeng::IdPlayingLast(), idBefore + 1);
    Frame();
    EXPECT_EQ(sndeng::IdPlayingLast(), idBefore + 1); // played once
    sndeng::EndEvent(idBefore + 1);
    Frame();
}

TEST_F(SoundInstances, ThePackageChangeEndsEverySoundAtOnceAndGlobalEventsNeedATable)
{
    CSound *psound = PlaySoundNoEmitter(khashLoop);
    Frame();
    const uint32_t idPlaying = psound->m_pinstance->m_idPlaying;
    PostPackageChangeSound();
    EXPECT_EQ(sndeng::CEventPosted(418453197, kgameobjEngine), 1);
    EXPECT_EQ(psound->m_pinstance->m_state, SOUNDINSTS_Finalised);
    EXPECT_FALSE(FIsSoundActive(psound));
    sndeng::EndEvent(idPlaying); // no report reaches the instance any more
    Frame();
    ReleaseSound(psound);

    g_psoundinfo = nullptr;
    PostGlobalSoundEvent(777);
    EXPECT_EQ(sndeng::CEventPosted(777, kgameobjEngine), 0);
    m_info.Bind();
    PostGlobalSoundEvent(777);
    EXPECT_EQ(sndeng::CEventPosted(777, kgameobjEngine), 1);
}

TEST(SoundManagerFrame, SwitchingBetweenTheCoopModeAndSinglePlayerSetsTheVoiceLimitOnceOnTheNextFrame)
{
    const uint8_t gamemodeSaved = g_gamemodeCurrent;
    const struct
    {
        uint8_t gamemode;
        uint16_t cVoice;
    } acase[] = {{kGamemodeStory, 200}, {kGamemodeSagewind, 88}, {kGamemodeNewGamePlus, 200}};
    for (const auto &c : acase) {
        g_gamemodeCurrent = c.gamemode;
        g_soundmanager.Update();
        const int32_t cSet = sndeng::CMaxNumVoicesLimitSet();
        EXPECT_EQ(sndeng::MaxNumVoicesLimit(), c.cVoice);
        g_soundmanager.Update();
        EXPECT_EQ(sndeng::CMaxNumVoicesLimitSet(), cSet); // unchanged: not given again
    }
    g_gamemodeCurrent = gamemodeSaved;
    g_soundmanager.Update();
}
