#include "ne/camera/cmintegrated.h"
#include "ne/camera/photomode.h"
#include "ne/character/hero.h"
#include "ne/render/rendersettings.h"
#include "tests/ne/camera/camerafixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using ViewWorld = SCameraFixture;

TEST_F(ViewWorld, AddedWorldViewJoinsTheViewListAndItsStageLists)
{
    CView view;
    view.OnAdd();
    EXPECT_EQ(g_worldmgr.m_pviewFirst, &view);
    EXPECT_TRUE(view.m_listenerFocus.FRegistered());
    EXPECT_EQ(view.m_listenerFocus.m_iList, kiStageListFocus);
    EXPECT_TRUE(view.m_listenerLod.FRegistered());
    EXPECT_EQ(view.m_listenerLod.m_iList, kiStageListLodScales);
    // The frame's start clears the cut level, and the request once gameplay is presented.
    view.RequestReset(2, g_vecZero);
    const uint8_t bModeSaved = g_worldmgr.m_bPresentationMode;
    g_worldmgr.m_bPresentationMode = kPresentationCinematic;
    g_worldmgr.BeginFrameViews();
    EXPECT_EQ(view.m_levelReset, 0);
    EXPECT_EQ(view.m_fResetRequested, 1);
    g_worldmgr.m_bPresentationMode = kPresentationGameplay;
    g_worldmgr.BeginFrameViews();
    EXPECT_EQ(view.m_fResetRequested, 0);
    g_worldmgr.m_bPresentationMode = bModeSaved;
    view.OnRemove();
    EXPECT_EQ(g_worldmgr.m_pviewFirst, nullptr);
    EXPECT_FALSE(view.m_listenerFocus.FRegistered());

    // A view that is not a world view stays out of the list.
    CViewVisibility viewVis;
    viewVis.OnAdd();
    EXPECT_EQ(g_worldmgr.m_pviewFirst, nullptr);
}

TEST_F(ViewWorld, FocusUpdateAttachesTheFocusCharactersCameraAndCuts)
{
    CXo xoHero;
    CCmIntegrated cmHero;
    g_pHero = &xoHero;
    g_pcmHero = &cmHero;
    CView view;
    view.SetFocusOverride(-1, &xoHero);
    view.UpdateFocusTarget();
    EXPECT_EQ(view.PFocusObject(), &xoHero);
    EXPECT_EQ(view.m_pcmActive, &cmHero);
    EXPECT_EQ(view.m_levelReset, 1);
    // Unchanged users and focus: nothing more happens.
    view.RequestReset(0, g_vecZero);
    view.UpdateFocusTarget();
    EXPECT_EQ(view.m_levelReset, 0);
    // The sound listener rides on the followed object.
    xoHero.SetPosWorld({100.0f, 200.0f, 0.0f, 1.0f});
    SVec4 pos, vec;
    float ratio;
    view.GetListenerState(&pos, &vec, &ratio);
    EXPECT_FLOAT_EQ(pos.y, 200.0f);
    // Without the override and without users, the focus goes and the camera leaves.
    view.ClearFocusOverride();
    view.UpdateFocusTarget();
    EXPECT_EQ(view.PFocusObject(), nullptr);
    EXPECT_EQ(view.m_pcmActive, nullptr);
    view.m_vel = {1.0f, 0.0f, 0.0f, 0.0f};
    view.GetListenerState(&pos, &vec, &ratio);
    EXPECT_FLOAT_EQ(pos.x, view.m_xformWorldCopy.row[3].x);
    EXPECT_NEAR(vec.x, 60.0f, 1e-3f);
    g_pHero = nullptr;
    g_pcmHero = nullptr;
}

TEST_F(ViewWorld, FocusCircleOutsideTheSidePlanesTakesTheDefaults)
{
    CView view;
    view.SetWorldMatrix(g_xformIdentity);
    CXo xo;
    view.SetFocusObject(&xo);
    xo.SetPosWorld({-500.0f, 0.0f, 0.0f, 1.0f}); // behind the camera
    view.UpdateFocusCircle();
    EXPECT_FLOAT_EQ(view.m_focusFalloffA, -1000.0f);
    EXPECT_FLOAT_EQ(view.m_focusFalloffB, 1001.0f);
    EXPECT_FLOAT_EQ(view.m_distFocus, 0.0f);
    // In front: the focus distance is its depth and the circle is centred on it.
    xo.SetPosWorld({500.0f, 0.0f, 0.0f, 1.0f});
    view.UpdateFocusCircle();
    EXPECT_NEAR(view.m_distFocus, 500.0f, 1e-2f);
    EXPECT_GT(view.m_circleFocus.x, 0.0f);
    EXPECT_NEAR(view.m_circleFocus.z, 0.0f, 1e-3f);
    // Photo mode switches the effect off.
    PPhotoMode()->m_state = kPhotoModeActive;
    view.UpdateFocusCircle();
    PPhotoMode()->m_state = kPhotoModeOff;
    EXPECT_FLOAT_EQ(view.m_focusFalloffA, 0.0f);
    EXPECT_FLOAT_EQ(view.m_distFocus, 0.0f);
    view.SetFocusObject(nullptr);
}

struct SLodCase
{
    const char *name;
    float fovCull;  // with a reference field of view of 1
    int level;      // degradation level
    float distance; // first distance scale
    float lodFirst; // expected first detail scale
};

class ViewLod : public SCameraFixture, public ::testing::WithParamInterface<SLodCase>
{
};

TEST_P(ViewLod, DetailScalesFollowTheFieldOfViewAndDegradation)
{
    const SLodCase &lc = GetParam();
    const CRenderSettings settingsSaved = g_rendersettings;
    const int32_t levelSaved = g_degradationlevels.m_level;
    g_rendersettings.m_asDistance[0] = lc.distance;
    g_degradationlevels.m_level = lc.level;
    CView view;
    view.SetFov(lc.fovCull);
    view.UpdateLodScales();
    EXPECT_NEAR(view.m_asLod[0], lc.lodFirst, 1e-4f);
    g_rendersettings = settingsSaved;
    g_degradationlevels.m_level = levelSaved;
}

// k jumps at both bounds of [0.5, 1.1]; level 21 keeps a tenth; a scale not above 0 is 0.05.
INSTANTIATE_TEST_SUITE_P(Cases, ViewLod,
                         ::testing::Values(SLodCase{"Wide", 2.0f, 0, 1.0f, 0.45f},
                                           SLodCase{"AtUpperBound", 1.1f, 0, 1.0f, 1.0f},
                                           SLodCase{"AtLowerBound", 0.5f, 0, 1.0f, 1.0f},
                                           SLodCase{"Narrow", 0.4f, 0, 1.0f, 0.9f / 0.4f - 0.7199999f},
                                           SLodCase{"Degraded", 1.0f, 21, 1.0f, 0.1f},
                                           SLodCase{"Floor", 1.0f, 0, -2.0f, 0.05f}),
                         [](const ::testing::TestParamInfo<SLodCase> &info) { return info.param.name; });

TEST_F(ViewWorld, SplitScreenClearsItsCutEveryFrameAndKeepsAUnitLight)
{
    CViewSplitScreen view;
    EXPECT_NEAR(view.m_vecLight.z, -1.0f / std::sqrt(1.13f), 1e-5f);
    view.SetLightVector({1e-20f, 0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(view.m_vecLight.z, 1.0f);
    view.OnAdd();
    EXPECT_EQ(g_worldmgr.m_pviewFirst, &view); // still a world view until initialised
    view.RequestReset(1, g_vecZero);
    g_worldmgr.RunStageList(kiStageListLodScales, false);
    EXPECT_EQ(view.m_levelReset, 0);
    view.OnRemove();
    EXPECT_FALSE(view.m_listenerResetClear.FRegistered());
}

TEST_F(ViewWorld, ScreenOffsetsAreSummedByMask)
{
    CView view;
    view.SetScreenOffset(0, 1.0f, 2.0f);
    view.SetScreenOffset(3, 10.0f, 20.0f);
    view.SetScreenOffset(6, 100.0f, 100.0f); // no such entry
    float ySum = 0.0f;
    const SVec4 off = view.GetScreenOffset(0x9, &ySum);
    EXPECT_FLOAT_EQ(off.x, 11.0f);
    EXPECT_FLOAT_EQ(ySum, 22.0f);
    EXPECT_FLOAT_EQ(view.GetScreenOffset(0x8, nullptr).x, 10.0f);
    view.ClearScreenOffsets();
    EXPECT_FLOAT_EQ(view.GetScreenOffset(0x3f, nullptr).x, 0.0f);
}

TEST_F(ViewWorld, SightAndCharacterOutlines)
{
    CView view;
    view.SetWorldMatrix(g_xformIdentity);
    // Nothing blocks sight in an empty query world; off-screen spheres are not seen.
    EXPECT_TRUE(view.FIsSphereVisible({1000.0f, 0.0f, 0.0f, 1.0f}, 50.0f, nullptr));
    EXPECT_FALSE(view.FIsSphereVisible({-1000.0f, 0.0f, 0.0f, 1.0f}, 50.0f, nullptr));

    CXo xoNear, xoAside;
    xoNear.SetPosWorld({500.0f, 0.0f, -100.0f, 1.0f});
    xoAside.SetPosWorld({500.0f, 400.0f, -100.0f, 1.0f});
    const SVec4 pos = {2000.0f, 0.0f, 0.0f, 1.0f};
    const CLo *aplo[] = {&xoNear, &xoAside};
    EXPECT_TRUE(view.FIsPointObscuredBySteps(pos, aplo, 2, nullptr, 0, nullptr, 0));
    EXPECT_FALSE(view.FIsPointObscuredBySteps(pos, aplo + 1, 1, nullptr, 0, nullptr, 0));
    // A character beyond the point hides nothing.
    xoNear.SetPosWorld({2500.0f, 0.0f, -100.0f, 1.0f});
    EXPECT_FALSE(view.FIsPointObscuredBySteps(pos, aplo, 1, nullptr, 0, nullptr, 0));
    // Looking steeply down, no character counts.
    SXform xformDown;
    SXform::FromYawPitch(xformDown, 0.0f, -1.2f);
    view.SetWorldMatrix(xformDown);
    EXPECT_FALSE(view.FIsPointObscuredBySteps(pos, aplo, 2, nullptr, 0, nullptr, 0));
}

} // namespace

namespace {

TEST_F(ViewWorld, LocalAndWorldConversionsAreInverse)
{
    CView view;
    SXform xform;
    SXform::FromYawPitch(xform, 0.7f, -0.3f);
    xform.row[3] = {100.0f, -50.0f, 20.0f, 1.0f};
    view.SetWorldMatrix(xform);
    const SVec4 pos = {3.0f, -7.0f, 11.0f, 1.0f};
    const SVec4 posBack = view.PosLocalFromWorld(view.PosWorldFromLocal(pos));
    EXPECT_NEAR(posBack.x, pos.x, 1e-3f);
    EXPECT_NEAR(posBack.y, pos.y, 1e-3f);
    EXPECT_NEAR(posBack.z, pos.z, 1e-3f);
    const SVec4 vecBack = view.VecLocalFromWorld(view.VecWorldFromLocal({1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_NEAR(vecBack.z, 3.0f, 1e-4f);
    // A UI point at depth d lies d ahead of the camera; the centre of the UI is the screen centre.
    const SVec4 posUi = view.PosWorldFromUi({0.0f, 0.0f, 0.0f, 0.0f}, 100.0f);
    EXPECT_NEAR(posUi.x, 100.0f + 100.0f * xform.row[0].x, 1e-2f);
    EXPECT_NEAR(view.SquareSpaceRadiusFromConeHalfAngle(0.5f), 1.0f, 1e-5f);
}

} // namespace

#include "extern/qvapp/Src/qvstreamline.h"

namespace {

TEST_F(ViewWorld, FrameGenerationConstantsComeFromTheViewWithoutItsWindow)
{
    CView view;
    view.SetLookAt({0.0f, 0.0f, 0.0f, 1.0f}, {100.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f);
    view.SetStreamlineConstants(); // no platform services: nothing happens
    const float aflWindow[4] = {-0.5f, -1.0f, 1.0f, 1.0f};
    view.SetProjectionWindow(aflWindow);
    view.RequestReset(1, g_vecZero);
    qv::SQvStreamlineConstants constants;
    view.FillStreamlineConstants(&constants);
    EXPECT_TRUE(constants.reset);
    EXPECT_FALSE(constants.orthographicProjection);
    EXPECT_NEAR(constants.cameraRight[1], -1.0f, 1e-5f); // left is +y, so right is -y
    EXPECT_NEAR(constants.cameraFwd[0], 1.0f, 1e-5f);
    EXPECT_EQ(constants.mvecScale[0], -1.0f);
    EXPECT_FLOAT_EQ(constants.cameraNear, 10.0f);
    // The camera-view-to-clip matrix is the projection without its window.
    EXPECT_NEAR(constants.cameraViewToClip[0], 1.0f / view.m_sProjH, 1e-4f);
    EXPECT_NEAR(constants.cameraViewToClip[5], 1.0f / view.m_sProjV, 1e-4f);
    // A cut leaves no reprojection: both clip-to-clip matrices are the identity.
    view.UpdateCamera();
    view.FillStreamlineConstants(&constants);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(constants.clipToPrevClip[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
        EXPECT_NEAR(constants.prevClipToClip[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
    }
}

} // namespace

#include "ne/anim/modelskeleton.h"
#include "ne/camera/cmmanual.h"
#include "ne/character/step.h"
#include "ne/object/sodata.h"
#include "tests/support/worldobjects.h"

namespace {

// A character whose skeleton has the focus bone 150 above its feet, and one without a skeleton.
struct SFocusCharacters : SWorldObjectsFixture
{
    CStep *PSpawnStep(uint64_t nameid, const CModelSkeleton *pskel)
    {
        constexpr int32_t kcidStepData = 724;
        auto *pdata = static_cast<SSoData *>(PvCreateClassInstance(kcidStepData, nullptr));
        pdata->m_nameid = nameid;
        pdata->m_pskeleton = pskel;
        CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
        m_aploTop.push_back(plo);
        return plo && plo->ClassId() == kcidStep ? static_cast<CStep *>(plo) : nullptr;
    }

    uint64_t m_hashBone = 0xf49650839cull;
    int16_t m_iParent = -1;
    SXform m_xformRest = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 150, 1}}};
};

TEST_F(SFocusCharacters, AFollowedCharacterIsSeenAtItsFocusBoneElseAtItsPosition)
{
    CModelSkeleton skel;
    skel.m_cBone = 1;
    skel.m_aiBoneParent = &m_iParent;
    skel.m_axformRest = &m_xformRest;
    skel.m_ahashBone = &m_hashBone;
    CStep *pstep = PSpawnStep(1, &skel);
    CStep *pstepBare = PSpawnStep(2, nullptr);
    ASSERT_NE(pstep, nullptr);
    ASSERT_NE(pstepBare, nullptr);
    pstep->SetPosWorld({100.0f, 0.0f, 0.0f, 1.0f});
    pstepBare->SetPosWorld({0.0f, 300.0f, 0.0f, 1.0f});
    bool fFound = true;
    EXPECT_FLOAT_EQ(pstepBare->BoneTransformGet(&fFound).row[3].y, 0.0f); // identity
    EXPECT_FALSE(fFound);

    CView view;
    view.PCmManual()->AttachToView(&view); // the free camera reads the followed object
    for (const auto &[pstepFocus, posExpected] :
         {std::pair{pstep, SVec4{100.0f, 0.0f, 150.0f, 1.0f}}, std::pair{pstepBare, SVec4{0.0f, 300.0f, 0.0f, 1.0f}}}) {
        view.SetFocusOverride(-1, pstepFocus);
        view.UpdateFocusTarget();
        SXform xform;
        view.GetWorldMatrix(xform);
        EXPECT_NEAR(xform.row[3].x, posExpected.x, 1e-3f);
        EXPECT_NEAR(xform.row[3].y, posExpected.y, 1e-3f);
        EXPECT_NEAR(xform.row[3].z, posExpected.z, 1e-3f);
    }
    view.ClearFocusOverride();
    view.UpdateFocusTarget();
}

} // namespace
