#include "extern/qvapp/Src/qvsave.h"
#include "ne/core/frameclock.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/profile/savefile.h"
#include "ne/render/rendercontext.h"
#include "tests/ne/profile/signallog.h"
#include "tests/ne/profile/testsaveservice.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Keeps the render context as the test found it.
class SaveJob : public testing::Test
{
protected:
    void TearDown() override
    {
        g_renderctx.SetOutputMode(m_outputModeSaved);
        g_renderctx.SetPerformanceMode(m_fPerformanceModeSaved != 0);
        g_renderctx.SetHdrBrightness(m_flHdrSaved);
    }

    static void SetDisplay(int32_t iDisplayA, bool fDisplayB, float flHdr)
    {
        g_renderctx.SetOutputMode(uint32_t(iDisplayA));
        g_renderctx.SetPerformanceMode(fDisplayB);
        g_renderctx.SetHdrBrightness(flHdr);
    }
    static void ExpectDisplay(int32_t iDisplayA, uint8_t fDisplayB, float flHdr)
    {
        EXPECT_EQ(int32_t(g_renderctx.m_outputMode), iDisplayA);
        EXPECT_EQ(g_renderctx.m_fPerformanceMode, fDisplayB);
        EXPECT_EQ(g_renderctx.m_nDisplayBLinked, fDisplayB ? 6 : 0);
        EXPECT_EQ(g_renderctx.m_flHdrBrightness, flHdr);
    }

    // Puts a file of the record, closed with its own display values, into the job's buffer.
    static void LoadInto(CGameState *pgs, const SProfileData &data)
    {
        pgs->m_savejob.m_cbFile = WriteSaveBuffer(data, pgs->m_savejob.m_pbBuffer.get());
        ASSERT_GT(pgs->m_savejob.m_cbFile, 0);
    }

    // A saved game that differs from a new profile in its options, display and progress.
    static std::unique_ptr<SProfileData> PSaved()
    {
        auto pdata = std::make_unique<SProfileData>();
        pdata->m_gdk = 3;
        pdata->m_iDisplayA = 5;
        pdata->m_fDisplayB = 0;
        pdata->m_flHdrBrightness = 0.25f;
        pdata->PSlotFor(0, 0x1234)->AddIdA(7);
        pdata->m_modeStory.m_acItemA[2] = 9;
        return pdata;
    }

    uint32_t m_outputModeSaved = g_renderctx.m_outputMode;
    uint8_t m_fPerformanceModeSaved = g_renderctx.m_fPerformanceMode;
    float m_flHdrSaved = g_renderctx.m_flHdrBrightness;
};

} // namespace

TEST_F(SaveJob, WritesTheDisplayInUseAndRefusesABodyThatDoesNotFit)
{
    auto pjob = std::make_unique<CSaveJob>();
    SProfileData data;
    data.m_iDisplayA = 3;
    data.m_flHdrBrightness = 0.5f;
    SetDisplay(7, false, 2.0f); // clamped to 1
    ASSERT_TRUE(pjob->WriteSaveBuffer(data));
    auto pread = std::make_unique<SProfileData>();
    ASSERT_EQ(ReadSaveFile(pjob->m_pbBuffer.get(), pjob->m_cbFile, pread.get()), SAVEREAD_Ok);
    EXPECT_EQ(pread->m_iDisplayA, 7);
    EXPECT_EQ(pread->m_fDisplayB, 0);
    EXPECT_EQ(pread->m_flHdrBrightness, 1.0f);

    // 40 object-bit records of 4,096 sub ids each take about 680 KB.
    for (uint64_t key = 1; key <= 40; ++key) {
        SObjectBits *pbits = data.m_mpObjectBits.PFindOrAdd(key);
        for (int32_t i = 0; i < 4096; ++i)
            pbits->m_aidSub.Append(i);
        pbits->Resize(4096);
    }
    EXPECT_FALSE(pjob->WriteSaveBuffer(data));
    EXPECT_EQ(pjob->m_cbFile, 0);
}

TEST_F(SaveJob, StartupLoadTakesTheSavedOptionsAndDisplay)
{
    CGameState gs;
    auto psaved = PSaved();
    LoadInto(&gs, *psaved);
    SetDisplay(1, true, 0.9f);
    gs.m_grfChanged = PROFILESECTIONK_Gear;
    const int32_t nGeneration = gs.m_nChangeGeneration;

    ASSERT_EQ(gs.ApplyLoadedSave(SAVEREQK_LoadAuto), SAVEREAD_Ok);
    EXPECT_EQ(gs.m_fLive, 1);
    EXPECT_EQ(gs.m_grfChanged, 0);
    EXPECT_EQ(gs.m_nChangeGeneration, nGeneration + 1);
    for (const SProfileData *pd : {&gs.m_dataLive, &gs.m_dataCommitted}) {
        EXPECT_EQ(pd->m_gdk, 3);
        EXPECT_EQ(pd->m_flHdrBrightness, 0.25f);
        ASSERT_EQ(pd->m_aslot.size(), 1u);
        EXPECT_TRUE(pd->m_aslot[0].FHasIdA(7));
        EXPECT_EQ(pd->m_modeStory.m_acItemA[2], 9);
    }
    ExpectDisplay(5, 0, 0.25f);
}

TEST_F(SaveJob, LaterLoadsKeepTheOptionsAndTheDisplayInPlace)
{
    CGameState gs;
    gs.Reset(1);
    gs.m_dataCommitted.m_gdk = 2;
    gs.m_dataCommitted.m_flHdrBrightness = 0.125f;
    auto psaved = PSaved();
    LoadInto(&gs, *psaved);
    SetDisplay(1, true, 0.75f);

    ASSERT_EQ(gs.ApplyLoadedSave(SAVEREQK_LoadSlot), SAVEREAD_Ok);
    for (const SProfileData *pd : {&gs.m_dataLive, &gs.m_dataCommitted}) {
        EXPECT_EQ(pd->m_gdk, 2);
        EXPECT_EQ(pd->m_flHdrBrightness, 0.125f);
        EXPECT_EQ(pd->m_iDisplayA, -1);
        ASSERT_EQ(pd->m_aslot.size(), 1u); // the progress is the save's
        EXPECT_TRUE(pd->m_aslot[0].FHasIdA(7));
    }
    ExpectDisplay(1, 1, 0.75f);
}

TEST_F(SaveJob, FailedLoadKeepsALiveProfileAndResetsOneThatIsNot)
{
    struct SCase
    {
        bool fLive;
        uint32_t version; // written into the file's header
        bool fDamage;     // one body byte changed, so the checksum fails
        int32_t result;
    };
    const SCase acase[] = {
        {true, 334, true, SAVEREAD_Corrupt},
        {true, 280, false, SAVEREAD_TooOld},
        {false, 334, true, SAVEREAD_Corrupt},
        {false, 335, false, SAVEREAD_TooNew},
    };
    auto psaved = PSaved();
    for (const SCase &c : acase) {
        CGameState gs;
        if (c.fLive) {
            gs.Reset(1);
            gs.m_dataLive.m_gdk = 0;
            gs.m_dataLive.PSlotFor(2, 99);
        }
        LoadInto(&gs, *psaved);
        uint8_t *pb = gs.m_savejob.m_pbBuffer.get();
        std::memcpy(pb, &c.version, 4);
        if (c.fDamage) {
            pb[40] ^= 1;
        } else if (c.version >= 334) {
            const uint32_t sum = SaveChecksum(pb, 12, gs.m_savejob.m_cbFile, c.version);
            std::memcpy(pb + 8, &sum, 4);
        }
        SetDisplay(1, true, 0.75f);

        EXPECT_EQ(gs.ApplyLoadedSave(SAVEREQK_SwitchSlot), c.result) << c.version;
        EXPECT_EQ(gs.m_fLive, 1);
        if (c.fLive) { // untouched
            EXPECT_EQ(gs.m_dataLive.m_gdk, 0);
            ASSERT_EQ(gs.m_dataLive.m_aslot.size(), 1u);
            EXPECT_EQ(gs.m_dataLive.m_aslot[0].m_id, 99u);
        } else { // a new profile
            EXPECT_EQ(gs.m_dataLive.m_gdk, 1);
            EXPECT_TRUE(gs.m_dataLive.m_aslot.empty());
        }
        ExpectDisplay(1, 1, 0.75f);
    }
}

namespace {

// A live profile saving through a service of its own, run frame by frame.
class SaveFlow : public testing::Test
{
protected:
    SaveFlow()
    {
        m_gs.Reset(1);
        m_gs.m_grfChanged = 0;
        m_gs.m_savejob.m_psave = &m_service.save;
    }
    ~SaveFlow() override { g_frameclock.m_aclk[CLOCKK_Game].m_tick = m_tickSaved; }

    // Frames until the queue is empty and no job runs.
    void RunFrames()
    {
        for (int iFrame = 0; iFrame < 5000; ++iFrame) {
            m_gs.UpdateSaveLoad();
            if (m_gs.m_aprequest.C() == 0 && m_gs.m_savejob.m_state.load() == SAVEJOB_Idle)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the save flow never came to rest";
    }

    std::unique_ptr<SProfileData> PReadSlot(const char *pszName)
    {
        std::vector<uint8_t> ab(static_cast<size_t>(kcbSaveBuffer));
        uint64_t cb = 0;
        auto pdata = std::make_unique<SProfileData>();
        if (m_service.save.ReadFile(pszName, ab.data(), ab.size(), &cb) != qv::kSaveDone ||
            ReadSaveFile(ab.data(), int32_t(cb), pdata.get()) != SAVEREAD_Ok)
            return nullptr;
        return pdata;
    }

    // The outcomes that signal 255 reported, in order.
    std::vector<int32_t> SaveEnded() const
    {
        std::vector<int32_t> an;
        for (const auto &firing : m_log.m_afiring)
            an.push_back(firing.n);
        return an;
    }

    qmtest::STestSaveService m_service;
    CGameState m_gs;
    qmtest::CSignalLog m_log{255};
    int32_t m_tickSaved = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
};

} // namespace

TEST_F(SaveFlow, ManyChangesInAFrameMakeOneSaveOfTheirSections)
{
    m_gs.m_dataLive.m_gdk = 3;
    m_gs.MarkChanged(PROFILESECTIONK_Options);
    m_gs.RequestSaveOptions();
    m_gs.m_dataLive.m_gearStory.m_ammok = 4;
    m_gs.MarkChanged(PROFILESECTIONK_Gear);
    for (int i = 0; i < 8; ++i)
        m_gs.RequestSave(0, PROFILESECTIONK_Gear);
    m_gs.m_dataLive.m_sagewind.m_iSagewindA = 7; // changed but not asked for: not committed
    m_gs.MarkChanged(PROFILESECTIONK_Sagewind);
    ASSERT_EQ(m_gs.m_aprequest.C(), 1);
    EXPECT_EQ(m_gs.m_aprequest[0]->m_grfSection, PROFILESECTIONK_Options | PROFILESECTIONK_Gear | 1);

    RunFrames();
    auto pdata = PReadSlot("auto.sav");
    ASSERT_TRUE(pdata);
    EXPECT_EQ(pdata->m_gdk, 3);
    EXPECT_EQ(pdata->m_gearStory.m_ammok, 4);
    EXPECT_EQ(pdata->m_sagewind.m_iSagewindA, 0);
    EXPECT_EQ(m_gs.m_grfChanged, PROFILESECTIONK_Sagewind);
    EXPECT_FALSE(m_service.save.FileExists("backup_00.sav"));
    EXPECT_TRUE(SaveEnded().empty()); // the shared save request reports nothing
}

TEST_F(SaveFlow, AChangeAfterTheCommitIsSavedAgain)
{
    m_gs.MarkChanged(PROFILESECTIONK_Options);
    m_gs.RequestSaveOptions();
    m_gs.UpdateSaveLoad(); // commits and starts the job
    ASSERT_EQ(m_gs.PCurrentRequest()->m_reqk, SAVEREQK_Save);
    m_gs.m_dataLive.m_gdk = 0;
    m_gs.MarkChanged(PROFILESECTIONK_Options);
    RunFrames();
    EXPECT_EQ(m_gs.m_grfChanged, PROFILESECTIONK_Options);
    EXPECT_EQ(PReadSlot("auto.sav")->m_gdk, 1);

    m_gs.RequestSaveOptions();
    RunFrames();
    EXPECT_EQ(m_gs.m_grfChanged, 0);
    EXPECT_EQ(PReadSlot("auto.sav")->m_gdk, 0);
}

TEST_F(SaveFlow, AFailedSaveIsTriedAgainTenSecondsLater)
{
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1000;
    m_service.save.SetAllowed(false); // the service refuses every write
    m_gs.MarkChanged(PROFILESECTIONK_Progress);
    m_gs.RequestSaveBasic();
    RunFrames();
    EXPECT_EQ(SaveEnded(), std::vector<int32_t>{0});
    EXPECT_EQ(m_gs.m_atickStamp[kitickRetry], 1000 + 14400);

    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1000 + 14399;
    m_gs.UpdateSaveLoad();
    EXPECT_EQ(m_gs.m_aprequest.C(), 0);
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1000 + 14400;
    RunFrames(); // tried again and failed again
    EXPECT_EQ(SaveEnded(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(m_gs.m_atickStamp[kitickRetry], 1000 + 2 * 14400);

    m_service.save.SetAllowed(true);
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1000 + 2 * 14400;
    RunFrames();
    EXPECT_TRUE(m_service.save.FileExists("auto.sav"));
    EXPECT_EQ(m_gs.m_atickStamp[kitickRetry], kTickNeverStamp);
    EXPECT_EQ(m_gs.m_grfChanged, 0);
}

TEST_F(SaveFlow, OnlyAnUrgentSaveBacksTheAutomaticSlotUp)
{
    m_gs.MarkChanged(PROFILESECTIONK_Progress);
    m_gs.RequestSaveAll(0);
    RunFrames();
    EXPECT_FALSE(m_service.save.FileExists("backup_00.sav"));
    m_gs.MarkChanged(PROFILESECTIONK_Progress);
    m_gs.RequestSaveAll(1);
    RunFrames();
    EXPECT_TRUE(m_service.save.FileExists("backup_00.sav"));
    EXPECT_FALSE(m_service.save.FileExists("backup_01.sav"));
}

TEST_F(SaveFlow, SlotRequestsSaveLoadAndDelete)
{
    for (auto pfn :
         {&CGameState::RequestSwitchSlot, &CGameState::RequestLoadSlot, &CGameState::RequestDeleteSlot})
        (m_gs.*pfn)(-1);
    EXPECT_EQ(m_gs.m_aprequest.C(), 0);

    m_gs.m_dataLive.PSlotFor(0, 0x77)->AddIdA(3);
    m_gs.RequestSaveToSlot(-1); // the first free manual slot
    RunFrames();
    EXPECT_TRUE(m_service.save.FileExists("manual_0000.sav"));
    m_gs.RequestSaveToSlot(12);
    RunFrames();
    EXPECT_TRUE(m_service.save.FileExists("manual_0001.sav"));
    EXPECT_EQ(SaveEnded(), (std::vector<int32_t>{1, 1}));

    m_gs.m_dataLive.m_aslot.clear();
    m_gs.m_dataLive.m_gdk = 2;
    m_gs.m_dataCommitted.m_gdk = 2;
    m_gs.RequestLoadSlot(11);
    RunFrames();
    ASSERT_EQ(m_gs.m_dataLive.m_aslot.size(), 1u);
    EXPECT_TRUE(m_gs.m_dataLive.m_aslot[0].FHasIdA(3));
    EXPECT_EQ(m_gs.m_dataLive.m_gdk, 2); // a later load keeps the options

    m_gs.RequestDeleteSlot(12);
    RunFrames();
    EXPECT_FALSE(m_service.save.FileExists("manual_0001.sav"));
    m_gs.RequestDeleteSlot(12);
    RunFrames();
    EXPECT_EQ(SaveEnded(), (std::vector<int32_t>{1, 1, 1, 0}));
}

TEST_F(SaveFlow, SwitchingToAMissingSlotKeepsTheLiveProfile)
{
    m_gs.m_dataLive.m_gdk = 0;
    m_gs.m_dataLive.PSlotFor(0, 0x77);
    m_gs.RequestSwitchSlot(20);
    RunFrames();
    EXPECT_EQ(m_gs.m_dataLive.m_gdk, 0);
    EXPECT_EQ(m_gs.m_dataLive.m_aslot.size(), 1u);
    EXPECT_TRUE(m_service.save.FileExists("auto.sav")); // saved before switching
    EXPECT_EQ(SaveEnded(), std::vector<int32_t>{0});
}

TEST_F(SaveFlow, StartupLoadResetsToANewProfileWhenTheSaveCannotBeUsed)
{
    // A newer build's save: left as it is, and the game starts a new profile.
    auto psaved = std::make_unique<SProfileData>();
    psaved->m_gdk = 3;
    std::vector<uint8_t> ab(static_cast<size_t>(kcbSaveBuffer));
    const int32_t cb = WriteSaveBuffer(*psaved, ab.data());
    const uint32_t versionNew = 335;
    std::memcpy(ab.data(), &versionNew, 4);
    const uint32_t sum = SaveChecksum(ab.data(), 12, cb, versionNew);
    std::memcpy(ab.data() + 8, &sum, 4);
    ASSERT_EQ(m_service.save.WriteFile("auto.sav", ab.data(), uint64_t(cb)), qv::kSaveDone);

    CGameState gs;
    gs.m_savejob.m_psave = &m_service.save;
    gs.m_dataLive.m_gdk = 0;
    gs.ResetRequests();
    ASSERT_EQ(gs.m_aprequest.C(), 1);
    EXPECT_EQ(gs.m_aprequest[0]->m_reqk, SAVEREQK_LoadAuto);
    for (int iFrame = 0; iFrame < 5000 && gs.m_aprequest.C() > 0; ++iFrame) {
        gs.UpdateSaveLoad();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(gs.m_fLive, 1);
    EXPECT_EQ(gs.m_dataLive.m_gdk, 1);
    std::vector<uint8_t> abAfter(ab.size());
    uint64_t cbAfter = 0;
    ASSERT_EQ(m_service.save.ReadFile("auto.sav", abAfter.data(), abAfter.size(), &cbAfter), qv::kSaveDone);
    EXPECT_EQ(int32_t(cbAfter), cb);
    EXPECT_EQ(std::memcmp(abAfter.data(), ab.data(), size_t(cb)), 0);

    // Without a save service there is nothing to load.
    CGameState gsOffline;
    gsOffline.ResetRequests();
    EXPECT_EQ(gsOffline.m_aprequest.C(), 0);
    EXPECT_EQ(gsOffline.m_fLive, 1);
}

TEST_F(SaveFlow, PlayTimeCountsPerDifficultyOnlyWhileTheMissionGraphRuns)
{
    const int32_t nLiveSaved = g_taskgraphmgr.m_nLive;
    const STickClock aclkSaved[2] = {g_frameclock.m_aclk[CLOCKK_Game], g_frameclock.m_aclk[CLOCKK_Frame]};
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0.25f;
    g_frameclock.m_aclk[CLOCKK_Frame].m_dt = 0.5f;
    m_gs.m_dataLive.m_gdk = 2;
    struct SCase
    {
        int32_t nLive;
        uint8_t fTrack;
        float flHard; // after the frame
    };
    const SCase acase[] = {{2, 1, 0.25f}, {1, 1, 0.25f}, {2, 0, 0.25f}, {2, 1, 0.5f}};
    for (const SCase &c : acase) {
        g_taskgraphmgr.m_nLive = c.nLive;
        m_gs.m_dataLive.m_fTrackPlayTime = c.fTrack;
        m_gs.UpdateSaveLoad();
        EXPECT_EQ(m_gs.m_dataLive.m_aflPlayTimeByGdk[2], c.flHard) << c.nLive << " " << int(c.fTrack);
    }
    EXPECT_EQ(m_gs.m_dataLive.m_aflPlayTimeByGdk[1], 0.0f);
    EXPECT_EQ(m_gs.m_dataLive.m_flPlayTime, 2.0f); // the frame clock, every frame
    g_taskgraphmgr.m_nLive = nLiveSaved;
    g_frameclock.m_aclk[CLOCKK_Game] = aclkSaved[0];
    g_frameclock.m_aclk[CLOCKK_Frame] = aclkSaved[1];
}

TEST_F(SaveFlow, ABodyTooLargeForTheBufferIsAFailedSave)
{
    // 40 object-bit records of 4,096 sub ids each take about 680 KB.
    for (uint64_t key = 1; key <= 40; ++key) {
        SObjectBits *pbits = m_gs.m_dataLive.m_mpObjectBits.PFindOrAdd(key);
        for (int32_t i = 0; i < 4096; ++i)
            pbits->m_aidSub.Append(i);
        pbits->Resize(4096);
    }
    m_gs.MarkChanged(PROFILESECTIONK_Progress);
    m_gs.RequestSaveToSlot(11);
    RunFrames();
    EXPECT_FALSE(m_service.save.FileExists("manual_0000.sav"));
    EXPECT_EQ(SaveEnded(), std::vector<int32_t>{0});
    EXPECT_EQ(m_gs.m_grfChanged, PROFILESECTIONK_Progress);
    EXPECT_NE(m_gs.m_atickStamp[kitickRetry], kTickNeverStamp);
}
