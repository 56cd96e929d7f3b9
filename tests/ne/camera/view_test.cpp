#include "ne/camera/view.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr float kflTol = 1e-3f;

// A view at (2000, 0, 500) looking at the origin, as a world view starts.
void PlaceDefault(CView &view)
{
    view.SetLookAt({2000.0f, 0.0f, 500.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f);
}

SXform YawAt(float yaw, const SVec4 &pos)
{
    SXform xform;
    SXform::FromYawPitch(xform, yaw, 0.0f);
    xform.row[3] = pos;
    return xform;
}

} // namespace

TEST(View, NewViewHasDefaultProjection)
{
    CView view;
    EXPECT_FLOAT_EQ(view.m_distNear, 10.0f);
    EXPECT_FLOAT_EQ(view.m_distFar, 10000000.0f);
    EXPECT_FLOAT_EQ(view.m_fov, 1.0f);
    EXPECT_NEAR(view.m_sProjV, 0.5463025f, 1e-6f);
    EXPECT_NEAR(view.m_sProjH, view.m_aspect * 0.5463025f, 1e-6f);
    PlaceDefault(view);
    // Looking at the origin: the origin projects to the screen centre at its distance.
    const SVec4 pos = view.ProjectToScreen({0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(pos.x, 0.0f, 1e-5f);
    EXPECT_NEAR(pos.y, 0.0f, 1e-5f);
    EXPECT_NEAR(pos.z, std::sqrt(2000.0f * 2000.0f + 500.0f * 500.0f), 0.1f);
}

TEST(View, ProjectToScreenHandlesPointsAtAndBehindTheCamera)
{
    CView view;
    view.SetWorldMatrix(g_xformIdentity);
    const SVec4 posAt = view.ProjectToScreen({0.00005f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(posAt.x, -1000000.0f);
    EXPECT_EQ(posAt.y, -1000000.0f);
    EXPECT_EQ(posAt.z, 0.0f);
    EXPECT_EQ(posAt.w, 0.0f);
    const SVec4 posFront = view.ProjectToScreen({100.0f, 20.0f, 10.0f, 1.0f});
    const SVec4 posBehind = view.ProjectToScreen({-100.0f, 20.0f, 10.0f, 1.0f});
    EXPECT_LT(posBehind.z, 0.0f);
    EXPECT_NEAR(posBehind.x, -posFront.x, 1e-5f);
    EXPECT_NEAR(posBehind.y, -posFront.y, 1e-5f);
}

TEST(View, ScreenToWorldInvertsProjectToScreen)
{
    CView view;
    PlaceDefault(view);
    const SVec4 apos[] = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {300.0f, -250.0f, 80.0f, 1.0f}, {-900.0f, 400.0f, 1200.0f, 1.0f}};
    for (const SVec4 &pos : apos) {
        const SVec4 posScreen = view.ProjectToScreen(pos);
        const SVec4 posBack = view.ScreenToWorld(posScreen);
        EXPECT_NEAR(posBack.x, pos.x, 0.05f);
        EXPECT_NEAR(posBack.y, pos.y, 0.05f);
        EXPECT_NEAR(posBack.z, pos.z, 0.05f);
    }
}

TEST(View, DepthToLinearRunsFromOneAtNearToZeroAtFarAndClamps)
{
    CView view;
    struct
    {
        float depth, linear;
    } const acase[] = {{10.0f, 1.0f}, {10000000.0f, 0.0f}, {1.0f, 1.0f}, {1e9f, 0.0f}};
    for (const auto &c : acase)
        EXPECT_NEAR(view.DepthToLinear(c.depth), c.linear, 1e-6f) << c.depth;
    // The linear fraction and the distance invert each other.
    EXPECT_NEAR(view.LinearToDepth(view.DepthToLinear(5000.0f)), 5000.0f, 1.0f);
}

TEST(View, ProjectionSettersRejectValuesThatBreakTheProjection)
{
    CView view;
    view.SetFov(3.0f);
    EXPECT_NEAR(view.m_fov, 2.96706f, 1e-6f);
    for (float fov :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        view.SetFov(fov);
        EXPECT_NEAR(view.m_fov, 2.96706f, 1e-6f);
    }
    view.SetNear(0.0f);
    view.SetNear(20000000.0f);
    EXPECT_EQ(view.m_distNear, 10.0f);
    view.SetFar(5.0f);
    view.SetFar(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(view.m_distFar, 10000000.0f);
    view.SetAspect(0.0001f);
    EXPECT_GT(view.m_aspect, 0.0001f);
    view.SetNear(50.0f);
    view.SetFar(1000.0f);
    EXPECT_EQ(view.m_distNear, 50.0f);
    EXPECT_EQ(view.m_distFar, 1000.0f);
    EXPECT_TRUE(std::isfinite(view.m_mpProj.row[2].z));
}

TEST(View, ResetLevelsKeepTheHigherAndLevelZeroClears)
{
    CView view;
    view.RequestReset(2, {0.0f, 0.0f, 4.0f, 0.0f});
    view.RequestReset(1, g_vecZero);
    EXPECT_EQ(view.m_levelReset, 2);
    EXPECT_EQ(view.m_fResetRequested, 1);
    EXPECT_NEAR(view.m_angResetLook.z, 4.0f - 2.0f * 3.14159265f, 1e-5f);
    view.RequestReset(0, g_vecZero);
    EXPECT_EQ(view.m_levelReset, 0);
    EXPECT_EQ(view.m_fResetRequested, 0);
}

TEST(View, PlaneSetsChooseWhichPlanesTest)
{
    CView view;
    view.SetWorldMatrix(g_xformIdentity);
    // Far above the view but ahead: outside the top plane only.
    const SVec4 posAbove = {100.0f, 0.0f, 10000.0f, 1.0f};
    EXPECT_FALSE(view.FSphereInFrustum(posAbove, 1.0f, CView::PLANESK_Sides));
    EXPECT_TRUE(view.FSphereInFrustum(posAbove, 1.0f, CView::PLANESK_LeftRight));
    EXPECT_TRUE(view.FSphereInFrustum({-1e6f, 0.0f, 0.0f, 1.0f}, 1.0f, CView::PLANESK_None));
    // Behind the camera: outside the near plane.
    EXPECT_FALSE(view.FSphereInFrustum({-100.0f, 0.0f, 0.0f, 1.0f}, 1.0f, CView::PLANESK_All));
    EXPECT_TRUE(view.FSphereInFrustum({1000.0f, 0.0f, 0.0f, 1.0f}, 1.0f, CView::PLANESK_All));
    // The planes rebuilt from the view-projection agree with those built from the render matrix.
    SVec4 aplane[6];
    view.GetFrustumPlanes(6, aplane, view.m_distNear, view.m_distFar);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(aplane[i].x, view.m_aplaneFrustum[i].x, kflTol) << i;
        EXPECT_NEAR(aplane[i].y, view.m_aplaneFrustum[i].y, kflTol) << i;
        EXPECT_NEAR(aplane[i].z, view.m_aplaneFrustum[i].z, kflTol) << i;
    }
    const SVec4 aposBox[8] = {{-10, -1, -1, 1}, {-10, 1, -1, 1}, {-10, -1, 1, 1}, {-10, 1, 1, 1},
                              {-20, -1, -1, 1}, {-20, 1, -1, 1}, {-20, -1, 1, 1}, {-20, 1, 1, 1}};
    EXPECT_FALSE(view.FBoxInFrustum(aposBox, 0.0f, CView::PLANESK_All));
    EXPECT_TRUE(view.FBoxInFrustum(aposBox, 100.0f, CView::PLANESK_All));
}

TEST(View, DistanceToFrustumInsideIsMinusTheSmallestMargin)
{
    CView view;
    view.SetWorldMatrix(g_xformIdentity);
    const SVec4 pos = {1000.0f, 0.0f, 0.0f, 1.0f};
    float sMin = 1e30f;
    for (int i = 0; i < 4; ++i) {
        const SVec4 &p = view.m_aplaneFrustum[i];
        sMin = std::min(sMin, Dot3(p, pos) - p.w + 5.0f);
    }
    EXPECT_NEAR(view.DistanceToFrustum(pos, 5.0f, CView::PLANESK_Sides).x, -sMin, 0.01f);
    // Outside one side plane, the distance is positive.
    EXPECT_GT(view.DistanceToFrustum({100.0f, 0.0f, 10000.0f, 1.0f}, 1.0f, CView::PLANESK_Sides).x, 0.0f);
}

TEST(ViewUpdate, ResetDropsTheHistory)
{
    CView view;
    view.SetWorldMatrix(YawAt(0.0f, {0.0f, 0.0f, 0.0f, 1.0f}));
    view.SavePreviousFrame();
    view.SetWorldMatrix(YawAt(0.0f, {5000.0f, 0.0f, 0.0f, 1.0f}));
    view.RequestReset(1, g_vecZero);
    view.UpdateCamera();
    EXPECT_EQ(view.m_vel.x, 0.0f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ((&view.m_mpReproject.row[i].x)[j], i == j ? 1.0f : 0.0f);
}

TEST(ViewUpdate, MotionAndWrappedAngularDelta)
{
    CView view;
    view.SetWorldMatrix(YawAt(3.1f, {0.0f, 0.0f, 0.0f, 1.0f}));
    view.SavePreviousFrame();
    view.SetWorldMatrix(YawAt(-3.1f, {10.0f, 0.0f, 0.0f, 1.0f}));
    const float aflWindow[4] = {-0.999f, -1.001f, 1.001f, 0.999f};
    view.SetProjectionWindow(aflWindow);
    view.UpdateCamera();
    EXPECT_NEAR(view.m_vel.x, 10.0f, 1e-5f);
    EXPECT_NEAR(view.m_vel.y, 0.0f, 1e-5f);
    EXPECT_NEAR(view.m_dangView.z, 0.0832f, 1e-3f);
    EXPECT_NEAR(view.m_dangView.y, 0.0f, 1e-5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view.m_aflWindowProj[i], aflWindow[i]);
    // The unjittered projection has no window offset; the jittered one does.
    float diff = 0.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            diff += std::fabs((&view.m_mpVp.row[i].x)[j] - (&view.m_mpVpUnjittered.row[i].x)[j]);
    EXPECT_GT(diff, 1e-4f);
}

TEST(ViewUpdate, StillCameraReprojectsOntoItself)
{
    CView view;
    PlaceDefault(view);
    // The first frame cuts; the next one, from the same place, reprojects onto itself.
    view.RequestReset(1, g_vecZero);
    view.UpdateCamera();
    view.RequestReset(0, g_vecZero);
    view.SavePreviousFrame();
    view.UpdateCamera();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR((&view.m_mpReproject.row[i].x)[j], i == j ? 1.0f : 0.0f, 1e-3f) << i << j;
}

TEST(View, ProjectionAndWorldToClipForAFixedCameraAndWindow)
{
    CView view;
    view.SetAspect(2.0f);
    view.SetLookAt({100.0f, 200.0f, 300.0f, 1.0f}, {100.0f, 1200.0f, 300.0f, 1.0f}, 0.0f, 0.0f, 0.0f);
    const float aflWindow[4] = {0.0f, -0.5f, 1.0f, 0.5f};
    view.SetProjectionWindow(aflWindow);
    const float n = 10.0f, f = 10000000.0f, vs = std::tan(0.5f), hs = 2.0f * vs;
    // The window doubles both axes and shifts x left by one.
    const SXform mpExpected = {{
        {2.0f / hs, 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / vs, 0.0f, 0.0f},
        {-1.0f, 0.0f, -n / (f - n), 1.0f},
        {0.0f, 0.0f, n * f / (f - n), 0.0f},
    }};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR((&view.m_mpProj.row[i].x)[j], (&mpExpected.row[i].x)[j], 1e-4f) << i << j;
    // Facing +y: a point straight ahead lands on clip x = -w (the window's left edge is the
    // screen centre), y = 0, with reversed depth.
    const SVec4 pos = {100.0f, 1200.0f, 300.0f, 1.0f};
    const SVec4 clip = SXform::TransformPoint(pos, view.m_mpWorldToClip);
    EXPECT_NEAR(clip.w, 1000.0f, 1e-2f);
    EXPECT_NEAR(clip.x / clip.w, -1.0f, 1e-4f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-4f);
    EXPECT_NEAR(clip.z / clip.w, n * (f - 1000.0f) / ((f - n) * 1000.0f), 1e-5f);
    // The near plane faces along the view direction through the point at the near distance.
    const SVec4 &planeNear = view.m_aplaneFrustum[CView::IPLANE_Near];
    EXPECT_NEAR(planeNear.y, 1.0f, 1e-4f);
    EXPECT_NEAR(planeNear.w, 210.0f, 0.05f);
    EXPECT_FALSE(view.m_fMirrored);
}
