#include "ne/camera/cameradriver.h"
#include "ne/camera/cmanimated.h"
#include "ne/camera/cminterpolated.h"
#include "ne/camera/cmmanual.h"
#include "ne/camera/cmmouse.h"
#include "ne/camera/view.h"
#include "ne/core/hashname.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"
#include "tests/ne/natives/nativeharness.h"
#include "tests/support/symbolprops.h"
#include "tests/support/lineshape.h"

#include <gtest/gtest.h>

namespace {

constexpr float kflTol = 1e-2f;

// Each native reads its arguments where the method's layout puts them (a method without a
// result has its first argument at 0): a misplaced offset moves the camera somewhere else or
// with other timings.
TEST(CameraNatives, InterpolatedMethodsReadTheirArgumentsWhereTheMethodsPutThem)
{
    CView view;
    CCmInterpolated cm;
    cm.AttachToView(&view);

    CNativeHarness cut(kcidCmInterpolated, "CUT_TO");
    cut.Arg(0, SVec4{100.0f, 200.0f, 300.0f, 1.0f});
    cut.Arg(1, SVec4{});
    cut.Arg(2, 0.8f);
    cut.CallDirect(&cm);
    EXPECT_NEAR(view.m_xformWorld.row[3].y, 200.0f, kflTol);
    EXPECT_NEAR(view.m_fov, 0.8f, 1e-4f);

    CNativeHarness fov(kcidCmInterpolated, "FOV_TO");
    fov.Arg(0, 1.1f);
    fov.Arg(1, 2.0f);
    fov.Arg(2, uint32_t(0));
    fov.CallDirect(&cm);
    EXPECT_NEAR(cm.m_trackFov.valueEnd.x, 1.1f, 1e-4f);
    EXPECT_EQ(cm.m_trackFov.tickEnd - cm.m_trackFov.tickStart, 2 * 1440);

    CNativeHarness move(kcidCmInterpolated, "MOVE_TO_XO");
    move.Arg(0, static_cast<CBasic *>(nullptr));
    move.Arg(1, SVec4{0.0f, 0.0f, 900.0f, 1.0f});
    move.Arg(2, SVec4{});
    move.Arg(3, 0.0f);
    move.Arg(4, 1.0f);
    move.Arg(5, 3.0f);
    move.Arg(6, uint32_t(0));
    move.CallDirect(&cm);
    EXPECT_NEAR(cm.m_trackPos.valueEnd.z, 900.0f, kflTol);
    EXPECT_EQ(cm.m_trackPos.tickEnd - cm.m_trackPos.tickStart, 3 * 1440);

    CNativeHarness moveTo(kcidCmInterpolated, "MOVE_TO");
    moveTo.Arg(0, SVec4{0.0f, 500.0f, 0.0f, 1.0f});
    moveTo.Arg(1, SVec4{});
    moveTo.Arg(2, 0.9f);
    moveTo.Arg(3, 0.0f);
    moveTo.Arg(4, 2.0f);
    moveTo.Arg(5, uint32_t(0));
    moveTo.CallDirect(&cm);
    EXPECT_NEAR(cm.m_trackPos.valueEnd.y, 500.0f, kflTol);
    EXPECT_EQ(cm.m_trackPos.tickEnd - cm.m_trackPos.tickStart, 2 * 1440);

    // Looking at no object (-1) keeps the point and turns the look-at off.
    CNativeHarness look(kcidCmInterpolated, "look_at");
    look.Arg(0, int64_t(-1));
    look.Arg(1, SVec4{7.0f, 8.0f, 9.0f, 1.0f});
    look.Arg(2, 0.5f);
    look.Arg(3, uint32_t(0));
    look.CallDirect(&cm);
    EXPECT_EQ(cm.m_lookat.plo, nullptr);
    EXPECT_FLOAT_EQ(cm.m_lookat.offset.y, 8.0f);
    EXPECT_NEAR(cm.m_trackInfluence.valueEnd.x, 0.0f, 1e-6f);

    CLo loSmooth;
    EXPECT_TRUE(FWriteProp<CLo *>(kcidCmInterpolated, &cm, "SMOOTH_TO_XO_ON_EXIT", &loSmooth));
    EXPECT_EQ(cm.m_ploSmoothToOnExit, &loSmooth);
    cm.SetSmoothToOnExit(nullptr);

    SLineShape line(1000.0f);
    CNativeHarness along(kcidCmInterpolated, "MOVE_ALONG_SHAPE");
    along.Arg(0, static_cast<CBasic *>(line.pshape.get()));
    along.Arg(1, 0.25f);
    along.CallDirect(&cm);
    ASSERT_TRUE(cm.FFollowingShape());
    EXPECT_FLOAT_EQ(cm.m_speedAlongShape, 0.25f);
    CNativeHarness(kcidCmInterpolated, "STOP_MOVE_ALONG_SHAPE").CallDirect(&cm);
    EXPECT_FALSE(cm.FFollowingShape());

    CNativeHarness triggered(kcidCmInterpolated, "IS_TRIGGERED");
    triggered.CallDirect(&cm);
    EXPECT_TRUE(triggered.Result<bool>());
    CNativeHarness(kcidCmInterpolated, "UNTRIGGER").CallDirect(&cm);
    triggered.CallDirect(&cm);
    EXPECT_FALSE(triggered.Result<bool>());
}

TEST(CameraNatives, DriverUntriggerTakesItsCameraOffTheView)
{
    CView view;
    CCmAnimated cm;
    cm.AttachToView(&view);
    cm.m_iChannelFov = 2;
    CCameraDriver driver;
    driver.SetCamera(&cm);
    CNativeHarness untrigger(kcidCameraDriver, "UNTRIGGER");
    untrigger.CallDirect(&driver);
    EXPECT_EQ(cm.m_pview, nullptr);
    EXPECT_EQ(cm.m_iChannelFov, -1);
    driver.SetCamera(nullptr);
}

TEST(CameraNatives, ClockKindStoresGoThroughTheSetter)
{
    CCmInterpolated cm;
    const SBuiltinSymbol *psym =
        PBuiltinSymbolFind(kcidCmInterpolated, uint64_t(HashName("CLOCK_KIND")), kgrfScopeLink);
    ASSERT_NE(psym, nullptr);
    const SSymbolBinding bindWrite = BindSymbolAccess(psym, symacckWrite, psym->m_splicetype);
    for (const auto &[kind, kindExpected] : {std::pair{2, 2u}, std::pair{4, 2u}, std::pair{1, 1u}}) {
        ASSERT_TRUE(FRunSymbolWrite(bindWrite, &cm, &kind));
        EXPECT_EQ(cm.m_clockKind, kindExpected) << kind;
        EXPECT_EQ(cm.m_trackPos.clockKind, int32_t(kindExpected)) << kind;
    }
}

// A view placed off the origin and turned, so that every transform shows its own answer.
struct SPlacedView
{
    SPlacedView()
    {
        view.SetLookAt({2000.0f, 300.0f, 500.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f);
    }
    CView view;
};

void ExpectVecNear(const SVec4 &a, const SVec4 &b, const char *pszName)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f) << pszName;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << pszName;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << pszName;
}

// Each point and vector method reads its argument where the method's layout puts it and answers
// what the view's own operation answers.
TEST(CameraNatives, ViewPointMethodsAnswerTheViewsOperations)
{
    SPlacedView placed;
    CView &view = placed.view;
    const SVec4 vec = {0.25f, -0.5f, 700.0f, 1.0f};
    const struct
    {
        const char *pszName;
        SVec4 (CView::*mfn)(const SVec4 &) const;
    } kaCase[] = {
        {"POS_WORLD_FROM_SCREEN", &CView::ScreenToWorld},
        {"POS_SQUARE_FROM_SCREEN", &CView::ScaleByAspect},
        {"POS_SCREEN_FROM_WORLD", &CView::ProjectToScreen},
        {"POS_WORLD_FROM_LOCAL", &CView::PosWorldFromLocal},
        {"POS_LOCAL_FROM_WORLD", &CView::PosLocalFromWorld},
        {"POS_PSYS_VIEW_FROM_POS_UI", &CView::PosPsysViewFromPosUi},
        {"POS_PSYS_VIEW_FROM_POS_WORLD", &CView::WorldToView},
        {"VEC_WORLD_FROM_LOCAL", &CView::VecWorldFromLocal},
        {"VEC_LOCAL_FROM_WORLD", &CView::VecLocalFromWorld},
    };
    for (const auto &c : kaCase) {
        CNativeHarness harness(kcidView, c.pszName);
        harness.Arg(0, vec);
        harness.CallDirect(&view);
        ExpectVecNear(harness.Result<SVec4>(), (view.*c.mfn)(vec), c.pszName);
    }

    CNativeHarness ui(kcidView, "POS_WORLD_FROM_UI");
    ui.Arg(0, SVec4{100.0f, 50.0f, 0.0f, 0.0f});
    ui.Arg(1, 800.0f);
    ui.CallDirect(&view);
    ExpectVecNear(ui.Result<SVec4>(), view.PosWorldFromUi({100.0f, 50.0f, 0.0f, 0.0f}, 800.0f), "POS_WORLD_FROM_UI");

    CNativeHarness radius(kcidView, "SQUARE_SPACE_RADIUS_FROM_CONE_HALF_ANGLE");
    radius.Arg(0, 0.5f);
    radius.CallDirect(&view);
    EXPECT_NEAR(radius.Result<float>(), 1.0f, 1e-5f); // tan 0.5 over the vertical scale tan 0.5
}

TEST(CameraNatives, ViewFrustumSightAndCutMethods)
{
    SPlacedView placed;
    CView &view = placed.view;
    const SVec4 posAhead = view.PosWorldFromLocal({1000.0f, 0.0f, 0.0f, 1.0f});
    const SVec4 posBehind = view.PosWorldFromLocal({-1000.0f, 0.0f, 0.0f, 1.0f});
    for (const auto &[pos, fInside] : {std::pair{posAhead, true}, std::pair{posBehind, false}}) {
        CNativeHarness inside(kcidView, "INSIDE_FRUSTUM");
        inside.Arg(0, pos);
        inside.Arg(1, 10.0f);
        inside.CallDirect(&view);
        EXPECT_EQ(inside.Result<bool>(), fInside);
    }

    // Just left of the left plane: seen with the default radius of 100, not with 10.
    const float yEdge = 1000.0f * view.m_sProjH;
    const SVec4 posEdge = view.PosWorldFromLocal({1000.0f, yEdge + 50.0f, 0.0f, 1.0f});
    CNativeHarness seeDefault(kcidView, "CAN_SEE");
    seeDefault.Arg(0, posEdge);
    seeDefault.CallDirect(&view);
    EXPECT_TRUE(seeDefault.Result<bool>());
    CNativeHarness seeSmall(kcidView, "CAN_SEE");
    seeSmall.Arg(0, posEdge);
    seeSmall.Arg(1, 10.0f);
    seeSmall.CallDirect(&view);
    EXPECT_FALSE(seeSmall.Result<bool>());

    CNativeHarness obscured(kcidView, "IS_POINT_OBSCURED_BY_STEPS");
    obscured.Arg(0, posAhead);
    obscured.CallDirect(&view); // lists left out: every character nearby, none here
    EXPECT_FALSE(obscured.Result<bool>());

    CNativeHarness(kcidView, "CUT").CallDirect(&view); // level 1 when left out
    EXPECT_EQ(view.m_levelReset, 1);
    CNativeHarness cut(kcidView, "CUT");
    cut.Arg(0, int32_t(2));
    cut.Arg(1, SVec4{0.0f, 0.3f, -0.7f, 0.0f});
    cut.CallDirect(&view);
    EXPECT_EQ(view.m_levelReset, 2);
    EXPECT_NEAR(view.m_angResetLook.z, -0.7f, 1e-6f);
}

TEST(CameraNatives, ViewPropertiesReadAndWriteThroughTheView)
{
    SPlacedView placed;
    CView &view = placed.view;
    view.m_userFocus = 3;
    EXPECT_EQ(ReadProp<int32_t>(kcidView, &view, "FOCUS_USERID"), 3);
    EXPECT_FLOAT_EQ(ReadProp<float>(kcidView, &view, "field_of_view"), 1.0f);
    EXPECT_FLOAT_EQ(ReadProp<float>(kcidView, &view, "ASPECT_RATIO"), view.m_aspect);
    EXPECT_FLOAT_EQ(ReadProp<float>(kcidView, &view, "FAR_CLIP"), 10000000.0f);
    ExpectVecNear(ReadProp<SVec4>(kcidView, &view, "pos"), {2000.0f, 300.0f, 500.0f, 1.0f}, "pos");
    ExpectVecNear(ReadProp<SVec4>(kcidView, &view, "X_AXIS"), view.m_xformWorld.row[0], "X_AXIS");
    ExpectVecNear(ReadProp<SVec4>(kcidView, &view, "Z_AXIS"), view.m_xformWorld.row[2], "Z_AXIS");
    ExpectVecNear(ReadProp<SVec4>(kcidView, &view, "VEC_AIM_RETICLE"), view.m_xformWorld.row[0], "VEC_AIM_RETICLE");

    // NEAR_CLIP writes through the setter, which keeps near below far.
    EXPECT_TRUE(FWriteProp<float>(kcidView, &view, "NEAR_CLIP", 25.0f));
    EXPECT_FLOAT_EQ(ReadProp<float>(kcidView, &view, "NEAR_CLIP"), 25.0f);
    EXPECT_TRUE(FWriteProp<float>(kcidView, &view, "NEAR_CLIP", 2e7f));
    EXPECT_FLOAT_EQ(view.m_distNear, 25.0f);

    CCmInterpolated cm;
    cm.AttachToView(&view);
    EXPECT_EQ(ReadProp<CBasic *>(kcidView, &view, "Camera"), &cm);
    cm.DetachSelfFromView();
    EXPECT_EQ(ReadProp<CBasic *>(kcidView, &view, "Camera"), nullptr);

    CLo lo;
    EXPECT_TRUE(FWriteProp<CLo *>(kcidView, &view, "SAGEWIND_FOCUS_OBJECT", &lo));
    EXPECT_EQ(ReadProp<CBasic *>(kcidView, &view, "SAGEWIND_FOCUS_OBJECT"), &lo);
    EXPECT_EQ(ReadProp<CBasic *>(kcidView, &view, "FOCUS_OBJECT"), &lo); // the co-op one first
    CNativeHarness over(kcidView, "SET_FOCUS_OVERRIDE");
    over.Arg(0, int32_t(1));
    over.Arg(1, static_cast<CBasic *>(&lo));
    over.CallDirect(&view);
    EXPECT_EQ(view.m_userFocusOverride, 1);
    EXPECT_EQ(view.m_ploFocusOverride, &lo);
    CNativeHarness(kcidView, "CLEAR_FOCUS_OVERRIDE").CallDirect(&view);
    EXPECT_EQ(view.m_userFocusOverride, -1);
    EXPECT_EQ(view.m_ploFocusOverride, nullptr);
    view.SetFocusObject(nullptr);
}

TEST(CameraNatives, SplitScreenViewMembers)
{
    CViewSplitScreen view;
    view.m_yMax = 0.5f;
    EXPECT_FLOAT_EQ(ReadProp<float>(kcidViewSplitScreen, &view, "X_MIN"), -1.0f);
    EXPECT_FLOAT_EQ(ReadProp<float>(kcidViewSplitScreen, &view, "Y_MAX"), 0.5f);
    EXPECT_EQ(ReadProp<uint32_t>(kcidViewSplitScreen, &view, "DEFAULT_FILL_COLOR"), 0xffe0e0e0u);
    EXPECT_TRUE(FWriteProp<uint32_t>(kcidViewSplitScreen, &view, "DEFAULT_SHADOW_COLOR", 0x80000000u));
    EXPECT_EQ(view.m_rgbaShadow, 0x80000000u);

    EXPECT_TRUE(FWriteProp<SVec4>(kcidViewSplitScreen, &view, "LIGHT_VECTOR", SVec4{0.0f, 3.0f, 4.0f, 0.0f}));
    ExpectVecNear(view.m_vecLight, {0.0f, 0.6f, 0.8f, 0.0f}, "LIGHT_VECTOR");

    // The point comes first, then the normal; left out they are the origin and straight up.
    CNativeHarness plane(kcidViewSplitScreen, "SET_SHADOW_PLANE");
    plane.Arg(0, SVec4{5.0f, 6.0f, 7.0f, 1.0f});
    plane.Arg(1, SVec4{0.0f, 1.0f, 0.0f, 0.0f});
    plane.CallDirect(&view);
    ExpectVecNear(view.m_planeShadow, {0.0f, 1.0f, 0.0f, 6.0f}, "SET_SHADOW_PLANE");
    CNativeHarness(kcidViewSplitScreen, "SET_SHADOW_PLANE").CallDirect(&view);
    ExpectVecNear(view.m_planeShadow, {0.0f, 0.0f, 1.0f, 0.0f}, "SET_SHADOW_PLANE defaults");

    // Members of CView are found through the subclass.
    EXPECT_FLOAT_EQ(ReadProp<float>(kcidViewSplitScreen, &view, "FAR_CLIP"), 10000000.0f);
}

TEST(CameraNatives, AnimatedModeMembersSetItsEndAndTrigger)
{
    CView view;
    CCmAnimated cm;
    cm.AttachToView(&view);
    EXPECT_TRUE(ReadProp<bool>(kcidCmAnimated, &cm, "IS_TRIGGERED"));
    CNativeHarness(kcidCmAnimated, "UNTRIGGER").CallDirect(&cm);
    EXPECT_FALSE(ReadProp<bool>(kcidCmAnimated, &cm, "IS_TRIGGERED"));
    EXPECT_EQ(view.m_pcmActive, nullptr);

    EXPECT_TRUE(FWriteProp<bool>(kcidCmAnimated, &cm, "CUT_CAMERA_AT_END", true));
    EXPECT_EQ(cm.m_grf, kfCmAnimCutAtEnd);
    CNativeHarness smooth(kcidCmAnimated, "SMOOTH_TO_TARGET_AT_END");
    smooth.Arg(0, SVec4{0.5f, 0.25f, 0.0f, 0.0f});
    smooth.CallDirect(&cm);
    EXPECT_EQ(cm.m_grf, kfCmAnimSmoothToTarget); // the cut at the end is cleared
    EXPECT_FLOAT_EQ(cm.m_vecSmoothToTarget.y, 0.25f);

    EXPECT_TRUE(FWriteProp<float>(kcidCmAnimated, &cm, "field_of_view", 0.7f));
    EXPECT_FLOAT_EQ(ReadProp<float>(kcidCmAnimated, &cm, "field_of_view"), 0.7f);
    // The base members sit where every mode keeps them (an animated mode starts with both set).
    EXPECT_TRUE(ReadProp<bool>(kcidCmAnimated, &cm, "USE_CLOSEUP_SHADOWS"));
    EXPECT_TRUE(FWriteProp<bool>(kcidCmAnimated, &cm, "IGNORE_JOLTS", false));
    EXPECT_EQ(cm.m_fIgnoreJolts, 0);
    EXPECT_EQ(cm.m_fUseCloseupShadows, 1);
}

TEST(CameraNatives, FreeCameraMembers)
{
    CCmManual manual;
    EXPECT_TRUE(FWriteProp<int32_t>(kcidCmManual, &manual, "userid", 2));
    EXPECT_EQ(ReadProp<int32_t>(kcidCmManual, &manual, "userid"), 2);

    CView view;
    view.SetLookAt({100.0f, 0.0f, 0.0f, 1.0f}, {100.0f, 10.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f);
    CCmMouse mouse;
    mouse.AttachToView(&view);
    mouse.Apply();
    mouse.m_distPivot = 300.0f;
    EXPECT_FLOAT_EQ(ReadProp<float>(kcidCmMouse, &mouse, "FOCUS_DISTANCE"), 300.0f);
    ExpectVecNear(ReadProp<SVec4>(kcidCmMouse, &mouse, "FOCUS_POS"), mouse.FocusPos(), "FOCUS_POS");
    mouse.DetachFromView();
}

} // namespace
