#include "ne/profile/playerprofile.h"
#include "ne/profile/savefile.h"
#include "ne/render/rendercontext.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Keeps the render context as the test found it.
class SaveJob : public testing::Test
{
protected:
    void TearDown() override { g_renderctx = m_renderctxSaved; }

    static void SetDisplay(int32_t iDisplayA, bool fDisplayB, float flHdr)
    {
        g_renderctx.SetDisplaySettings(iDisplayA, fDisplayB);
        g_renderctx.SetHdrBrightness(flHdr);
    }
    static void ExpectDisplay(int32_t iDisplayA, uint8_t fDisplayB, float flHdr)
    {
        EXPECT_EQ(g_renderctx.m_iDisplayA, iDisplayA);
        EXPECT_EQ(g_renderctx.m_fDisplayB, fDisplayB);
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

    CRenderContext m_renderctxSaved = g_renderctx;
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
