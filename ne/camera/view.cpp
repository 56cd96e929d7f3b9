#include "ne/camera/view.h"

#include "ne/camera/cm.h"
#include "ne/math/scalar.h"
#include "ne/phys/joltobject.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kflFovMax = 2.96706f; // 170 degrees
constexpr float kflAspectMin = 0.0001f;
constexpr float kflDepthMin = 0.0001f; // nearer than this a point has no screen position
constexpr float kflOffscreen = -1000000.0f;
constexpr float kflVerticalForward = 0.01f; // |forward.z| this close to 1 counts as vertical

SVec4 Sub(const SVec4 &a, const SVec4 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// A point expressed in the frame of a matrix: the inverse of its rotation applied to the
// offset from its position.
SVec4 PointInFrame(const SXform &xform, const SVec4 &pos)
{
    SXform xformRot = xform;
    xformRot.row[3] = g_vecOrigin;
    SXform xformInv;
    SXform::Inverse(xformInv, xformRot);
    return SXform::TransformDir(Sub(pos, xform.row[3]), xformInv);
}

SVec4 ScreenToWorldThrough(const CView &view, const SXform &xform, const SVec4 &posScreen)
{
    const float d = posScreen.z;
    const float sLeft = -posScreen.x * view.m_sProjH * d;
    const float sUp = posScreen.y * view.m_sProjV * d;
    const SVec4 &f = xform.row[0], &l = xform.row[1], &u = xform.row[2], &p = xform.row[3];
    return {p.x + d * f.x + sLeft * l.x + sUp * u.x, p.y + d * f.y + sLeft * l.y + sUp * u.y,
            p.z + d * f.z + sLeft * l.z + sUp * u.z, 1.0f};
}

} // namespace

void CView::SetWorldMatrix(const SXform &xform)
{
    m_xformWorld = xform;
    m_xformWorldCopy = xform;
    UpdateRenderMatrix();
}

void CView::SetLookAt(const SVec4 &posFrom, const SVec4 &posTo, float dYaw, float dPitch, float roll)
{
    float yaw, pitch;
    SXform::YawPitchOfX(Sub(posTo, posFrom), yaw, pitch);
    SXform xformLook;
    SXform::FromYawPitch(xformLook, yaw + dYaw, pitch + dPitch);
    if (roll != 0.0f) {
        SXform xformRoll, xformRolled;
        SXform::FromAxisAngle(xformRoll, g_vecXAxis, roll);
        SXform::Multiply(xformRolled, xformRoll, xformLook);
        xformLook = xformRolled;
    }
    xformLook.row[3] = {posFrom.x, posFrom.y, posFrom.z, 1.0f};
    m_xformWorld = xformLook;
    m_xformWorldCopy = xformLook;
    UpdateRenderMatrix();
}

void CView::SetCrop(const float aflCrop[4])
{
    for (int i = 0; i < 4; ++i)
        m_aflCrop[i] = aflCrop[i];
    m_fCrop = 1;
}

void CView::ClearCrop()
{
    static constexpr float s_aflFull[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        m_aflCrop[i] = s_aflFull[i];
    m_fCrop = 0;
}

bool CView::FTakesShake() const
{
    if (m_fNoShake)
        return false;
    return !(m_pcmActive && m_pcmActive->m_fIgnoreJolts);
}

bool CView::FIsCameraDetached() const
{
    if (!m_pcmActive)
        return false;
    const int32_t cmstate = m_pcmActive->m_cmstate;
    return cmstate == 1 || cmstate == 4 || cmstate == 5;
}

void CView::UpdateRenderMatrix()
{
    SXform xformShake;
    if (FTakesShake() && CJoltObject::FAnyJolts()) {
        CJoltObject::EvalCameraJolts(m_xformWorld, &xformShake);
        // The shake is camera-local: its rows and its translation are carried into the world
        // frame of the camera (x forward, y left, z up).
        SXform::MultiplyAffine(m_xformRender, xformShake, m_xformWorld);
    } else {
        m_xformRender = m_xformWorld;
    }
    m_xformRenderCopy = m_xformRender;
    UpdateViewProjection();
}

void CView::ApplyProjection()
{
    UpdateProjection();
    UpdateViewProjection();
}

void CView::SetFov(float fov)
{
    // A non-finite or non-positive angle would leave the projection dividing by zero or NaN.
    if (!std::isfinite(fov) || fov <= 0.0f || fov == m_fov)
        return;
    m_fov = std::min(fov, kflFovMax);
    m_sProjV = std::tan(m_fov * 0.5f);
    m_sProjH = m_aspect * m_sProjV;
    m_fovCull = m_fCustomCullWindow ? CullWindowFov() : m_fov;
    ApplyProjection();
}

void CView::SetAspect(float aspect)
{
    if (!(aspect > kflAspectMin))
        return;
    m_aspect = aspect;
    m_sProjH = m_aspect * m_sProjV;
    ApplyProjection();
}

// Both keep the old distance unless 0 < near < far holds afterwards: the projection divides
// by far - near and by near.
void CView::SetNear(float dist)
{
    if (!(dist > 0.0f && dist < m_distFar))
        return;
    m_distNear = dist;
    ApplyProjection();
}

void CView::SetFar(float dist)
{
    if (!(dist > m_distNear && std::isfinite(dist)))
        return;
    m_distFar = dist;
    ApplyProjection();
}

void CView::SetProjectionWindow(const float aflWindow[4])
{
    std::copy(aflWindow, aflWindow + 4, m_aflWindowProj);
    ApplyProjection();
}

void CView::ResetProjectionWindow()
{
    const float aflFull[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    SetProjectionWindow(aflFull);
}

void CView::SetCullWindow(const float aflWindow[4])
{
    std::copy(aflWindow, aflWindow + 4, m_aflWindowCull);
    m_fCustomCullWindow = 1;
    m_fovCull = CullWindowFov();
    ApplyProjection();
}

// The field of view that covers the culling window.
float CView::CullWindowFov() const
{
    const float *w = m_aflWindowCull;
    return 2.0f * std::atan(std::max(w[3] - w[1], w[2] - w[0]) * m_sProjV * 0.5f);
}

void CView::ResetCullWindow()
{
    const float aflFull[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    std::copy(aflFull, aflFull + 4, m_aflWindowCull);
    m_fCustomCullWindow = 0;
    m_fovCull = m_fov;
    ApplyProjection();
}

SVec4 CView::ScaleByAspect(const SVec4 &vec) const
{
    return {vec.x * m_aspect, vec.y, vec.z, vec.w};
}

SVec4 CView::UnscaleByAspect(const SVec4 &vec) const
{
    return {vec.x / m_aspect, vec.y, vec.z, vec.w};
}

SVec4 CView::ViewToScreen(const SVec4 &posView) const
{
    // Behind the camera a point still projects, mirrored; callers test the depth.
    if (std::fabs(posView.x) < kflDepthMin)
        return {kflOffscreen, kflOffscreen, 0.0f, 0.0f};
    return {-posView.y / (posView.x * m_sProjH), posView.z / (posView.x * m_sProjV), posView.x, posView.x};
}

SVec4 CView::ProjectToScreen(const SVec4 &pos) const
{
    return ViewToScreen(PointInFrame(m_xformWorld, pos));
}

SVec4 CView::ProjectToScreenRender(const SVec4 &pos) const
{
    return ViewToScreen(PointInFrame(m_xformRender, pos));
}

SVec4 CView::ScreenToView(const SVec4 &posScreen) const
{
    const float d = posScreen.z;
    return {d, -posScreen.x * m_sProjH * d, posScreen.y * m_sProjV * d, 1.0f};
}

SVec4 CView::ScreenToWorld(const SVec4 &posScreen) const
{
    return ScreenToWorldThrough(*this, m_xformWorld, posScreen);
}

SVec4 CView::ScreenToWorldRender(const SVec4 &posScreen) const
{
    return ScreenToWorldThrough(*this, m_xformRender, posScreen);
}

SVec4 CView::WorldToView(const SVec4 &pos) const
{
    SVec4 posView = PointInFrame(m_xformRenderCopy, pos);
    posView.w = 1.0f;
    return posView;
}

SVec4 CView::ProjectToClip(const SVec4 &pos) const
{
    const SVec4 posRel = {pos.x - m_posRenderOrigin.x, pos.y - m_posRenderOrigin.y,
                          pos.z - m_posRenderOrigin.z, 1.0f};
    SVec4 clip = SXform::TransformPoint(posRel, m_mpVp);
    const float w = clip.w;
    return {clip.x / w, clip.y / w, clip.z / w, 1.0f};
}

SVec4 CView::ProjectVectorToClip(const SVec4 &vec) const
{
    SVec4 clip = SXform::TransformDir(vec, m_mpVp);
    const float w = clip.w;
    return {clip.x / w, clip.y / w, clip.z / w, 1.0f};
}

float CView::DepthToLinear(float depth, float distNear, float distFar)
{
    const float d = std::clamp(depth, distNear, distFar);
    return (distFar - d) * distNear / ((distFar - distNear) * d);
}

float CView::LinearToDepth(float linear, float distNear, float distFar)
{
    return distNear * distFar / ((distFar - distNear) * linear + distNear);
}

SVec4 CView::GetDepthLinearization() const
{
    const float k = (m_distFar - m_distNear) / (m_distNear * m_distFar);
    return {1.0f / m_distFar, k, k, k};
}

// The view's shape of depth 2.070157 x scale: the fade runs from a at 0 to b at 1.
SVec4 CView::GetDepthFadeParams(float distA, float distB) const
{
    const float k = m_sProjV * 2.070157f / (distB - distA);
    return {k, -distA / (distB - distA), 0.0f, 0.0f};
}

SVec4 CView::GetDepthFadeParamsInverse(float distA, float distB) const
{
    const float k = m_sProjV * 2.070157f / (distB - distA);
    return {-k, distB / (distB - distA), 0.0f, 0.0f};
}

SVec4 CView::GetDepthRangeParams(float distA, float distB) const
{
    const float e = 0.48305514f / m_sProjV;
    const float g = DepthToLinear(std::clamp(e * distA, m_distNear, m_distFar));
    const float h = DepthToLinear(std::clamp(e * distB, m_distNear, m_distFar));
    const float c = 1.0f / (h - g);
    return {c, -c * g, 0.0f, 0.0f};
}

SVec4 CView::GetDepthProjection() const
{
    const float k = -m_distNear / (m_distFar - m_distNear);
    return {m_distNear * m_distFar / (m_distFar - m_distNear), k, k, k};
}

// Maps the projection window {x0, y0, x1, y1} onto the full clip square.
SXform CView::WindowMatrix(const float aflWindow[4])
{
    const float *w = aflWindow;
    return {{
        {2.0f / (w[2] - w[0]), 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / (w[3] - w[1]), 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {-(w[0] + w[2]) / (w[2] - w[0]), -(w[1] + w[3]) / (w[3] - w[1]), 0.0f, 1.0f},
    }};
}

void CView::UpdateProjection()
{
    const float n = m_distNear, f = m_distFar;
    SXform mpPersp = {{
        {1.0f / m_sProjH, 0.0f, 0.0f, 0.0f},
        {0.0f, 1.0f / m_sProjV, 0.0f, 0.0f},
        {0.0f, 0.0f, -n / (f - n), 1.0f},
        {0.0f, 0.0f, n * f / (f - n), 0.0f},
    }};
    SXform::Multiply(m_mpProj, mpPersp, WindowMatrix(m_aflWindowProj));
    m_distNearCorner = std::sqrt(m_aspect * m_aspect + 1.0f) * m_sProjV * n + 1.0f;
}

void CView::UpdateViewProjection()
{
    const SVec4 &f = m_xformRender.row[0], &l = m_xformRender.row[1], &u = m_xformRender.row[2];
    const SXform mpView = {{
        {-l.x, u.x, f.x, 0.0f},
        {-l.y, u.y, f.y, 0.0f},
        {-l.z, u.z, f.z, 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    }};
    SXform mpVp;
    SXform::Multiply(mpVp, mpView, m_mpProj);
    const SVec4 &p = m_xformRender.row[3];
    SetViewProjection({p.x, p.y, p.z, 1.0f}, mpVp);
}

void CView::SetViewProjection(const SVec4 &posOrigin, const SXform &mpVp)
{
    m_posRenderOrigin = posOrigin;
    m_mpVp = mpVp;
    if (!SXform::FInvertGaussJordan(mpVp, m_mpVpInverse))
        m_mpVpInverse = {};
    const SXform &m = mpVp;
    float aflM[16];
    for (int i = 0; i < 4; ++i) {
        aflM[i * 4 + 0] = m.row[i].x;
        aflM[i * 4 + 1] = m.row[i].y;
        aflM[i * 4 + 2] = m.row[i].z;
        aflM[i * 4 + 3] = m.row[i].w;
    }
    float det = 0.0f;
    for (int c = 0; c < 4; ++c) {
        float aflMinor[9];
        int k = 0;
        for (int r = 1; r < 4; ++r)
            for (int cc = 0; cc < 4; ++cc)
                if (cc != c)
                    aflMinor[k++] = aflM[r * 4 + cc];
        const float minor = aflMinor[0] * (aflMinor[4] * aflMinor[8] - aflMinor[5] * aflMinor[7]) -
                            aflMinor[1] * (aflMinor[3] * aflMinor[8] - aflMinor[5] * aflMinor[6]) +
                            aflMinor[2] * (aflMinor[3] * aflMinor[7] - aflMinor[4] * aflMinor[6]);
        det += ((c & 1) ? -1.0f : 1.0f) * aflM[c] * minor;
    }
    m_fMirrored = det < 0.0f;
    m_mpWorldToClip = mpVp;
    const SVec4 &r0 = m.row[0], &r1 = m.row[1], &r2 = m.row[2], &r3 = m.row[3];
    const SVec4 &o = posOrigin;
    m_mpWorldToClip.row[3] = {
        -o.x * r0.x - o.y * r1.x - o.z * r2.x + r3.x, -o.x * r0.y - o.y * r1.y - o.z * r2.y + r3.y,
        -o.x * r0.z - o.y * r1.z - o.z * r2.z + r3.z, -o.x * r0.w - o.y * r1.w - o.z * r2.w + r3.w};
    RebuildFrustumPlanes(m_aflWindowCull);
}

void CView::RequestReset(int32_t level, const SVec4 &angLook)
{
    if (level == 0) {
        m_levelReset = 0;
        m_fResetRequested = 0;
        return;
    }
    m_fResetRequested = 1;
    m_levelReset = std::max(m_levelReset, level);
    if (level != 2)
        return;
    m_angResetLook = {WrapAngle(angLook.x), WrapAngle(angLook.y), WrapAngle(angLook.z), 0.0f};
    SXform xformLook;
    SXform::FromEuler(xformLook, m_angResetLook);
    if (std::fabs(std::fabs(xformLook.row[0].z) - 1.0f) <= kflVerticalForward)
        m_angResetLook = {0.0f, 1.5707964f, WrapAngle(m_angResetLook.z + 3.14159265f), 0.0f};
}
