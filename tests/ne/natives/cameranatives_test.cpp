#include "ne/camera/cameradriver.h"
#include "ne/camera/cmanimated.h"
#include "ne/camera/cminterpolated.h"
#include "ne/camera/view.h"
#include "ne/core/hashname.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"
#include "tests/ne/natives/nativeharness.h"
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

} // namespace
