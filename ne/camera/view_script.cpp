#include "ne/camera/view.h"
#include "ne/core/frameclock.h"

#include <cmath>

namespace {

constexpr float kflStepMin = 0.0001f;
constexpr float kflDepthPsys = 15.0f; // the particle view's UI plane

// The world matrix's rotation rows alone.
SXform Rotation(const SXform &xform)
{
    SXform xformRot = xform;
    xformRot.row[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return xformRot;
}

SXform InverseRotation(const SXform &xform)
{
    SXform xformInv;
    if (!SXform::FInvertGaussJordan(Rotation(xform), xformInv))
        return g_xformIdentity;
    return xformInv;
}

} // namespace

SVec4 CView::GetEuler() const
{
    SVec4 ang;
    SXform::EulerFromXform(ang, m_xformWorld);
    return ang;
}

SVec4 CView::GetAngularVelocity() const
{
    const float dt = g_frameclock.m_aclk[CLOCKK_Game].m_dt;
    if (!(dt > kflStepMin))
        return {};
    return {m_dangView.x / dt, m_dangView.y / dt, m_dangView.z / dt, 0.0f};
}

float CView::SquareSpaceRadiusFromConeHalfAngle(float angHalf) const
{
    return std::tan(angHalf) / m_sProjV;
}

SVec4 CView::PosWorldFromLocal(const SVec4 &pos) const
{
    return SXform::TransformPoint({pos.x, pos.y, pos.z, 1.0f}, m_xformWorld);
}

SVec4 CView::PosLocalFromWorld(const SVec4 &pos) const
{
    const SVec4 &p = m_xformWorld.row[3];
    SVec4 v =
        SXform::TransformDir({pos.x - p.x, pos.y - p.y, pos.z - p.z, 0.0f}, InverseRotation(m_xformWorld));
    v.w = 1.0f;
    return v;
}

SVec4 CView::VecWorldFromLocal(const SVec4 &vec) const
{
    return SXform::TransformDir({vec.x, vec.y, vec.z, 0.0f}, m_xformWorld);
}

SVec4 CView::VecLocalFromWorld(const SVec4 &vec) const
{
    return SXform::TransformDir({vec.x, vec.y, vec.z, 0.0f}, InverseRotation(m_xformWorld));
}

SVec4 CView::PosPsysViewFromPosUi(const SVec4 &posUi) const
{
    return WorldToView(ScreenToWorldRender(ScreenFromUi(posUi.x, posUi.y, kflDepthPsys)));
}

SVec4 CView::PosWorldFromUi(const SVec4 &posUi, float depth) const
{
    return ScreenToWorldRender(ScreenFromUi(posUi.x, posUi.y, depth));
}

SVec4 CView::GetAimReticle() const
{
    SXform xform;
    GetWorldMatrix(xform);
    return xform.row[0];
}
