#include "ne/camera/cminterpolated.h"

#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/core/ptrset.h"
#include "ne/math/scalar.h"
#include "ne/render/rendersettings.h"
#include "ne/world/shape.h"
#include "ne/world/worldmgr.h"

#include <cmath>

namespace {

constexpr float kflFovSet = 0.0001f; // a field of view at or below this keeps the current one
constexpr float kflMotionStepMin = 0.0001f;
constexpr uint32_t kgrfqLookAtName = 0x200008;
constexpr uint32_t kClockKindMax = 3;
constexpr double kdtPerTick = 1.0 / 1440.0;

SVec4 Scale(const SVec4 &a, float k)
{
    return {a.x * k, a.y * k, a.z * k, a.w * k};
}

SVec4 Splat(float f)
{
    return {f, f, f, f};
}

// Starts a track at a value moving at a rate (per second) that ends at the target.
void StartFromMotion(SCmTrack &track, const SVec4 &value, const SVec4 &ratePerSecond, const SVec4 &target,
                     float duration, uint32_t grf)
{
    track.valueStart = value;
    track.tangentStart = Scale(ratePerSecond, duration);
    track.valueEnd = target;
    track.tangentEnd = track.EndTangent((grf & kfCmTrackEaseOut) != 0);
    track.tickStart = track.TickNow();
    track.tickEnd = CmTickFromSeconds(track.tickStart * kdtPerTick + duration);
}

SVec4 EulerOf(const SXform &xform)
{
    SVec4 ang;
    SXform::EulerFromXform(ang, xform);
    return ang;
}

} // namespace

CCmInterpolated::CCmInterpolated() : CCm(s_priority)
{
    m_fUseCloseupShadows = 1;
    SettleAtOwnPlacement();
}

CCmInterpolated::~CCmInterpolated()
{
    SetTrackedRef(&m_ploSmoothToOnExit, nullptr);
    SetTrackedRef(&m_pbasicShape, nullptr);
}

void CCmInterpolated::InitFromDefinition(const SSpawnArgs *pargs)
{
    CCm::InitFromDefinition(pargs);
    SettleAtOwnPlacement();
}

void CCmInterpolated::SettleAtOwnPlacement()
{
    SXform xform;
    GetMatWorld(xform);
    m_trackPos.SetImmediate(nullptr, {xform.row[3].x, xform.row[3].y, xform.row[3].z, 1.0f});
    m_trackOrient.SetImmediate(EulerOf(xform));
    m_trackInfluence.SetImmediate({});
    m_trackFov.SetImmediate(Splat(1.0f));
}

void CCmInterpolated::Activate()
{
    m_distNearSaved = m_pview->m_distNear;
    m_pview->SetNear(m_distNearClip);
    m_fovReference = g_rendersettings.m_fovReference;
}

void CCmInterpolated::Deactivate(CCm *)
{
    if (m_pview)
        m_pview->SetNear(m_distNearSaved);
}

void CCmInterpolated::Apply()
{
    SVec4 pos, ang;
    if (!m_fFollowingShape || !FAdvanceAlongShape(&pos, &ang)) {
        pos = m_trackPos.Evaluate();
        ang = m_trackOrient.Evaluate();
    }
    float fov = m_trackFov.Evaluate().x;
    if (m_clockKind == 0 && m_fovReference > 0.0f)
        fov *= g_rendersettings.m_fovReference / m_fovReference;
    ApplyTransform(pos, ang, fov);
}

void CCmInterpolated::ApplyTransform(const SVec4 &pos, const SVec4 &ang, float fov)
{
    const float influence = m_trackInfluence.Evaluate().x;
    SVec4 angFinal = ang;
    const SVec4 posLook = m_lookat.LookPoint();
    const SVec4 dir = {posLook.x - pos.x, posLook.y - pos.y, posLook.z - pos.z, 0.0f};
    // Looking at the camera's own position gives no direction: the angles stay.
    if (influence != 0.0f && dir.x * dir.x + dir.y * dir.y + dir.z * dir.z > 0.0f) {
        SXform xformLook;
        SXform::FromForwardZUp(xformLook, dir);
        const SVec4 angLook = EulerOf(xformLook);
        angFinal = {ang.x + (WrapAngleNear(angLook.x, ang.x) - ang.x) * influence,
                    ang.y + (WrapAngleNear(angLook.y, ang.y) - ang.y) * influence,
                    ang.z + (WrapAngleNear(angLook.z, ang.z) - ang.z) * influence, 0.0f};
    }
    SXform xform;
    SXform::FromEuler(xform, angFinal);
    xform.row[3] = {pos.x, pos.y, pos.z, 1.0f};
    SetWorldMatrix(xform);
    if (!FIsActiveMode())
        return;
    m_pview->SetWorldMatrix(xform);
    m_pview->SetFov(fov);
}

void CCmInterpolated::CutTo(const SVec4 &pos, const SVec4 &ang, float fov)
{
    m_trackPos.SetImmediate(nullptr, {pos.x, pos.y, pos.z, 1.0f});
    m_trackOrient.SetImmediate(ang);
    m_trackFov.SetImmediate(Splat(fov));
    if (FIsActiveMode())
        m_pview->RequestReset(1, g_vecZero);
    ApplyTransform(pos, ang, fov);
}

void CCmInterpolated::CutToView()
{
    StopMoveAlongShape();
    const CView *pview = g_worldmgr.m_pviewFirst;
    if (!pview)
        return;
    CutTo(pview->m_xformWorld.row[3], EulerOf(pview->m_xformWorld), pview->m_fov);
}

float CCmInterpolated::DtViewStep() const
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_dt;
}

void CCmInterpolated::MoveToObjectPoint(CLo *plo, const SVec4 &pos, const SVec4 &ang, float fov, float delay,
                                        float duration, uint32_t grf)
{
    StopMoveAlongShape();
    const SVec4 angNow = m_trackOrient.Evaluate();
    const SVec4 angTarget = {WrapAngleNear(ang.x, angNow.x), WrapAngleNear(ang.y, angNow.y),
                             WrapAngleNear(ang.z, angNow.z), 0.0f};
    const bool fSetFov = fov > kflFovSet;
    if ((grf & kfCmMoveFromViewMotion) && m_pview) {
        const float dt = DtViewStep();
        const float rPerStep = dt > kflMotionStepMin ? 1.0f / dt : 0.0f;
        const CView &view = *m_pview;
        StartFromMotion(m_trackOrient, EulerOf(view.m_xformWorld), Scale(view.m_dangView, rPerStep),
                        angTarget, duration, grf);
        m_trackPos.MoveTo(Scale(view.m_vel, rPerStep), view.m_xformWorld.row[3], plo, pos, duration, grf);
        if (fSetFov)
            StartFromMotion(m_trackFov, Splat(view.m_fov), Splat(view.m_dFov * rPerStep), Splat(fov),
                            duration, grf);
        return;
    }
    m_trackOrient.Retarget(angTarget, delay, duration, grf);
    m_trackPos.RetargetPoint(plo, pos, delay, duration, grf);
    if (fSetFov)
        m_trackFov.Retarget(Splat(fov), delay, duration, grf);
}

void CCmInterpolated::FovTo(float fov, float duration, uint32_t grf)
{
    if (!(fov > kflFovSet))
        return;
    if ((grf & kfCmMoveFromViewMotion) && m_pview) {
        const float dt = DtViewStep();
        const float rPerStep = dt > kflMotionStepMin ? 1.0f / dt : 0.0f;
        StartFromMotion(m_trackFov, Splat(m_pview->m_fov), Splat(m_pview->m_dFov * rPerStep), Splat(fov),
                        duration, grf);
        return;
    }
    m_trackFov.Retarget(Splat(fov), 0.0f, duration, grf);
}

void CCmInterpolated::LookAtObject(CLo *plo, const SVec4 &offset, float seconds, uint32_t grf)
{
    m_lookat.SetTarget(plo, offset, seconds);
    m_trackInfluence.Retarget(Splat(plo ? 1.0f : 0.0f), 0.0f, seconds, grf);
}

void CCmInterpolated::LookAtNamed(int64_t nameid, const SVec4 &pos, float seconds, uint32_t grf)
{
    CLo *plo = nullptr;
    if (nameid != -1) {
        if (m_lookat.plo && m_lookat.plo->NameId() == uint64_t(nameid)) {
            plo = m_lookat.plo;
        } else {
            CLo *ploFound = g_worldmgr.PFindObjectByName(kgrfqLookAtName, uint64_t(nameid), this, nullptr);
            plo = PXo(ploFound);
        }
    }
    LookAtObject(plo, pos, seconds, grf);
}

void CCmInterpolated::SetClockKind(uint32_t kind)
{
    if (kind == m_clockKind || kind > kClockKindMax)
        return;
    m_clockKind = kind;
    const int32_t k = static_cast<int32_t>(kind);
    m_trackPos.clockKind = k;
    m_trackOrient.clockKind = k;
    m_trackFov.clockKind = k;
    m_trackInfluence.clockKind = k;
}

void CCmInterpolated::SetNearClip(float dist)
{
    m_distNearClip = dist;
    if (FIsActiveMode())
        m_pview->SetNear(dist);
}

void CCmInterpolated::SetSmoothToOnExit(CLo *plo)
{
    SetTrackedRef(&m_ploSmoothToOnExit, plo);
}

namespace {

// The followed object as a shape whose curve can be evaluated; null otherwise.
CShape *PShapeWithCurve(CBasic *pbasic)
{
    CShape *pshape = PShapeOf(pbasic);
    return pshape && pshape->m_curve.FIsSet() && pshape->m_curve.count > 0 ? pshape : nullptr;
}

// The camera at parameter u: on the curve, facing along it with world up.
void PlacementOnCurve(CCurve &curve, float u, SVec4 *ppos, SVec4 *pang)
{
    SVec4 dir = g_vecZero;
    curve.Evaluate(u, ppos, &dir, nullptr);
    ppos->w = 1.0f;
    SXform xform;
    SXform::FromForwardZUp(xform, dir);
    SXform::EulerFromXform(*pang, xform);
}

// The frame step of a clock kind: 1 and 2 their clocks, 0 and 3 the game clock, else none.
float DtOfClockKind(uint32_t kind)
{
    switch (kind) {
    case 0:
    case 3:
        return g_frameclock.m_aclk[CLOCKK_Game].m_dt;
    case 1:
        return g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt;
    case 2:
        return g_frameclock.m_aclk[CLOCKK_Frame].m_dt;
    default:
        return 0.0f;
    }
}

} // namespace

void CCmInterpolated::MoveAlongShape(CLo *ploShape, float speed)
{
    CShape *pshape = PShapeWithCurve(ploShape);
    if (!pshape)
        return;
    SetTrackedRef(&m_pbasicShape, pshape);
    m_fFollowingShape = true;
    m_speedAlongShape = speed;
    m_uShape = pshape->m_curve.keys[0].time;
    PlacementOnCurve(pshape->m_curve, m_uShape, &m_posShapeLast, &m_angShapeLast);
    CutTo(m_posShapeLast, m_angShapeLast, m_trackFov.Evaluate().x);
}

void CCmInterpolated::StopMoveAlongShape()
{
    if (!m_fFollowingShape)
        return;
    if (CShape *pshape = PShapeWithCurve(m_pbasicShape))
        PlacementOnCurve(pshape->m_curve, m_uShape, &m_posShapeLast, &m_angShapeLast);
    m_trackPos.SetImmediate(nullptr, m_posShapeLast);
    m_trackOrient.SetImmediate(m_angShapeLast);
    m_fFollowingShape = false;
    SetTrackedRef(&m_pbasicShape, nullptr);
}

bool CCmInterpolated::FAdvanceAlongShape(SVec4 *ppos, SVec4 *pang)
{
    CShape *pshape = PShapeWithCurve(m_pbasicShape);
    if (!pshape) {
        StopMoveAlongShape();
        return false;
    }
    CCurve &curve = pshape->m_curve;
    const float dt = DtOfClockKind(m_clockKind);
    m_uShape = curve.ClampTime(m_uShape + dt * m_speedAlongShape);
    PlacementOnCurve(curve, m_uShape, &m_posShapeLast, &m_angShapeLast);
    *ppos = m_posShapeLast;
    *pang = m_angShapeLast;
    const bool fAtFirst = m_speedAlongShape < 0.0f && m_uShape <= curve.keys[0].time;
    const bool fAtLast = m_speedAlongShape > 0.0f && m_uShape >= curve.keys[curve.count - 1].time;
    if (!curve.loop && dt > 0.0f && (fAtFirst || fAtLast))
        StopMoveAlongShape();
    return true;
}
