#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/environ/fill.h"
#include "ne/environ/fillvolume.h"
#include "ne/math/xform.h"
#include "ne/object/lo.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/spliceenv.h"
#include "ne/ui/salesregion.h"
#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_acallback;

void RecordCallback(CBasic *, int32_t evid, int, const void *const *, void *)
{
    if (evid == EVID_OnTrigger)
        g_acallback.push_back("OnTrigger");
    else if (evid == EVID_OnUntrigger)
        g_acallback.push_back("OnUntrigger");
    else if (evid == 85)
        g_acallback.push_back("OnStop");
}

const uint64_t s_amemberFill[] = {uint64_t(HashName("OnTrigger")), uint64_t(HashName("OnStop"))};
const SpliceClass s_classFill = {s_amemberFill, 2, &RecordCallback, nullptr, 0};

// Drives the game clock by hand and leaves the fill lists and active blocks empty.
struct FillTest : testing::Test
{
    STickClock clkSaved = g_frameclock.m_aclk[CLOCKK_Game];

    FillTest()
    {
        g_acallback.clear();
        SetSeconds(100.0f);
    }
    ~FillTest() override
    {
        DeactivateAllFills();
        g_frameclock.m_aclk[CLOCKK_Game] = clkSaved;
        g_renderParams.cActive = 0;
    }

    static void SetSeconds(float sec)
    {
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = int32_t(sec * TICKS_PER_SECOND);
    }
};

TEST_F(FillTest, EnvelopeFadesInHoldsAndFallsQuadratically)
{
    CFill fill;
    fill.FADE_IN_TIME = 2.0f;
    fill.PEAK_TIME = 3.0f;
    fill.FADE_OUT_TIME = 4.0f;
    fill.Activate();
    EXPECT_TRUE(fill.FIsActive());
    const struct
    {
        float sec, w;
    } acase[] = {{0.0f, 0.0f}, {1.0f, 0.5f},  {2.0f, 1.0f},     {4.9f, 1.0f},
                 {5.0f, 1.0f}, {7.0f, 0.25f}, {8.9f, 0.000625f}};
    for (const auto &c : acase) {
        SetSeconds(100.0f + c.sec);
        UpdateFillVolumes();
        EXPECT_NEAR(fill.CurrentWeight(), c.w, 1e-4f) << c.sec;
        EXPECT_NEAR(fill.m_block.m_w, c.w, 1e-4f) << c.sec;
        EXPECT_TRUE(fill.FIsActive()) << c.sec;
    }
    SetSeconds(109.0f);
    UpdateFillVolumes();
    EXPECT_FALSE(fill.FIsActive());
    EXPECT_EQ(g_renderParams.cActive, 0);

    // No fade-in: full weight from the first frame.
    CFill fillAtOnce;
    fillAtOnce.PEAK_TIME = 1.0f;
    fillAtOnce.Activate();
    UpdateFillVolumes();
    EXPECT_EQ(fillAtOnce.m_block.m_w, 1.0f);
}

TEST_F(FillTest, HoldFadeOutRetriggerAndRegions)
{
    CFill fill;
    fill.FADE_IN_TIME = 1.0f;
    fill.HOLD_AT_PEAK = true;
    fill.Activate();
    SetSeconds(150.0f);
    UpdateFillVolumes();
    EXPECT_EQ(fill.m_block.m_w, 1.0f);
    fill.FadeOut(2.0f);
    SetSeconds(151.0f);
    EXPECT_NEAR(fill.CurrentWeight(), 0.25f, 1e-5f);
    SetSeconds(152.0f);
    UpdateFillVolumes();
    EXPECT_FALSE(fill.FIsActive());

    // Re-triggered at 0.6 with the current weight kept, a 1 s fade-in ends 0.4 s later.
    CFill fillRetrigger;
    fillRetrigger.FADE_IN_TIME = 1.0f;
    fillRetrigger.PEAK_TIME = 10.0f;
    fillRetrigger.PRESERVE_U_CUR_ON_RETRIGGER = true;
    SetSeconds(200.0f);
    fillRetrigger.Activate();
    SetSeconds(200.6f);
    fillRetrigger.Activate();
    EXPECT_NEAR(fillRetrigger.CurrentWeight(), 0.6f, 1e-3f);
    SetSeconds(201.0f);
    EXPECT_NEAR(fillRetrigger.CurrentWeight(), 1.0f, 1e-3f);

    // Suppressed in the running region: active, following its envelope, but weightless.
    fillRetrigger.REGIONS_SUPPRESSED = g_grfRegionRunning;
    UpdateFillVolumes();
    EXPECT_TRUE(fillRetrigger.FIsActive());
    EXPECT_EQ(fillRetrigger.m_block.m_w, 0.0f);
    EXPECT_EQ(g_renderParams.cActive, 0);

    fillRetrigger.SetClockKind(7);
    EXPECT_EQ(fillRetrigger.CLOCK_KIND, 0);
    fillRetrigger.SetClockKind(2);
    EXPECT_EQ(fillRetrigger.CLOCK_KIND, 2);
}

TEST_F(FillTest, SpawnedFillTakesItsDefinitionAndRunsItsCallbacks)
{
    SFillData *pdata = static_cast<SFillData *>(PvCreateClassInstance(kcidFillData, nullptr));
    ASSERT_NE(pdata, nullptr);
    SScriptBinding binding = {&s_classFill, nullptr};
    pdata->m_pbinding = &binding;
    SRenderParamRow arow[2];
    arow[0].iRow = RTWK_Exposure;
    arow[0].value.fl = 3.0f;
    arow[0].mode = RTWEAKBLEND_Lerp;
    arow[0].fSet = 1;
    arow[1].iRow = 9999;
    pdata->m_arowOverride = arow;
    pdata->m_cRowOverride = 2;
    pdata->m_rtwkpri = RTWKPRI_Interior;
    SLoData::AddRef(pdata);

    CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
    ASSERT_NE(plo, nullptr);
    ASSERT_EQ(plo->ClassId(), kcidFill);
    CFill *pfill = static_cast<CFill *>(plo);
    EXPECT_EQ(pfill->m_block.m_arow[RTWK_Exposure].value.fl, 3.0f);
    EXPECT_EQ(pfill->m_block.m_arow[RTWK_Exposure].fSet, 1);
    EXPECT_EQ(pfill->m_block.m_rtwkpri, RTWKPRI_Interior);

    g_acallback.clear();
    pfill->Activate();
    pfill->FadeOut(0.0f);
    EXPECT_FALSE(pfill->FIsActive());
    pfill->FadeOut(1.0f); // inactive: nothing
    pfill->Deactivate();
    EXPECT_EQ(g_acallback, (std::vector<std::string>{"OnTrigger", "OnStop", "OnUntrigger"}));

    pfill->Activate();
    CLo::Destroy(plo); // despawning deactivates
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(g_filllists.fills.pFirst, nullptr);
    SLoData::Release(pdata);
}

TEST_F(FillTest, VolumeWeighsItsFillByTheCameraDepth)
{
    CView view;
    CView *pviewFirstOld = g_worldmgr.m_pviewFirst;
    g_worldmgr.m_pviewFirst = &view;
    view.m_xformWorld = g_xformIdentity; // at the origin, looking along +x

    CFill fill;
    fill.HOLD_AT_PEAK = true;
    CFillVolume volume;
    volume.m_vecHalfExtents = {100.0f, 100.0f, 100.0f, 0.0f};
    volume.SetPosWorld({-50.0f, 0.0f, 0.0f, 1.0f}); // the camera 50 cm inside the +x face
    volume.SetFill(&fill);
    volume.OnAdd();

    UpdateFillVolumes();
    EXPECT_TRUE(fill.FIsActive());
    EXPECT_NEAR(fill.m_block.m_w, 0.5f, 1e-5f);

    volume.CAMERA_FORWARD_OFFSET = 60.0f; // measured 10 cm outside
    UpdateFillVolumes();
    EXPECT_FALSE(fill.FIsActive());
    EXPECT_EQ(g_renderParams.cActive, 0);

    volume.CAMERA_FORWARD_OFFSET = -25.0f;
    volume.FADE_DISTANCE = 0.0f; // full weight anywhere inside
    UpdateFillVolumes();
    EXPECT_EQ(fill.m_block.m_w, 1.0f);

    volume.OnRemove();
    EXPECT_FALSE(fill.FIsActive());
    EXPECT_EQ(g_filllists.volumes.pFirst, nullptr);
    g_worldmgr.m_pviewFirst = pviewFirstOld;
}

TEST(WalkList, UnlinkingDuringAWalkSkipsTheRemovedElement)
{
    struct SNode
    {
        int n;
        SNode *m_pNext = nullptr, *m_pPrev = nullptr;
    };
    SNode anode[4] = {{0}, {1}, {2}, {3}};
    SWalkList<SNode> list;
    for (SNode &node : anode)
        list.Append(&node);
    std::vector<int> an;
    {
        SWalkList<SNode>::CWalk walk(list);
        while (SNode *pnode = walk.PNext()) {
            an.push_back(pnode->n);
            if (pnode->n == 0)
                list.Unlink(&anode[1]); // the next one
            if (pnode->n == 2)
                list.Unlink(&anode[2]); // itself
        }
    }
    EXPECT_EQ(an, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(list.pFirst, &anode[0]);
    EXPECT_EQ(list.pLast, &anode[3]);
    EXPECT_EQ(anode[0].m_pNext, &anode[3]);
    EXPECT_EQ(list.pCursors, nullptr);
}

TEST_F(FillTest, WorldUnloadDeactivatesFillsOutsideTheObjectList)
{
    CFill afill[2];
    for (CFill &fill : afill) {
        fill.FADE_IN_TIME = 1.0f;
        fill.Activate();
    }
    UpdateFillVolumes();
    ASSERT_EQ(g_renderParams.cActive, 0); // weight 0 at the start of the fade-in
    SetSeconds(100.5f);
    UpdateFillVolumes();
    ASSERT_EQ(g_renderParams.cActive, 2);
    g_worldmgr.UnloadWorld();
    EXPECT_FALSE(afill[0].FIsActive());
    EXPECT_FALSE(afill[1].FIsActive());
    EXPECT_EQ(g_filllists.fills.pFirst, nullptr);
    EXPECT_EQ(g_renderParams.cActive, 0);
}

} // namespace
