#include "ne/camera/cmanimated.h"

#include "ne/camera/cmintegrated.h"
#include "ne/camera/view.h"
#include "ne/core/ptrset.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"

#include <algorithm>
#include <cmath>

extern const uint32_t g_cbCCmAnimated = sizeof(CCmAnimated);

void *PvCreateCCmAnimated(void *pvArena)
{
    return PvCreateBasic<CCmAnimated>(pvArena);
}

void DestroyCCmAnimated(void *pv)
{
    DeleteVirtualObject(pv);
}

namespace {

constexpr float kflFovMin = 0.01f;
constexpr float kflFovBoneMax = 2.1f;
constexpr double kdtPerTick = 1.0 / 1440.0;

SXform XformFrom(const SVec4 &pos, const SQuat &rot)
{
    SXform xform;
    SXform::FromQuat(xform, rot);
    xform.row[3] = {pos.x, pos.y, pos.z, 1.0f};
    return xform;
}

} // namespace

void SCmPlacement::SetObject(CLo *ploNew)
{
    SetTrackedRef(&plo, ploNew);
}

void SCmPlacement::Resolve(SVec4 *ppos, SQuat *prot, float *pfov) const
{
    *ppos = pos;
    *prot = rot;
    *pfov = fov.x;
    const CXo *pxo = PXo(static_cast<CLo *>(plo));
    if (!pxo)
        return;
    SXform xformBone;
    if (iBone >= 0)
        pxo->GetBoneMatWorld(xformBone, iBone);
    else
        pxo->GetMatWorld(xformBone);
    *ppos = SXform::TransformPoint({pos.x, pos.y, pos.z, 1.0f}, xformBone);
    SQuat rotBone;
    QuatFromMatrix(rotBone, xformBone);
    *prot = QuatMultiply(rotBone, rot);
    if (iBoneFov >= 0) {
        SXform xformFov;
        pxo->GetBoneMatWorld(xformFov, iBoneFov);
        SVec4 ang;
        SXform::EulerFromXform(ang, xformFov);
        *pfov = CCmAnimated::FovFromBoneAngle(ang.z);
    }
}

CCmAnimated::CCmAnimated() : CCm(s_priority)
{
    m_fUseCloseupShadows = 1;
    m_fIgnoreJolts = 1;
}

float CCmAnimated::FovFromBoneAngle(float angle)
{
    return std::clamp(std::fabs(angle), kflFovMin, kflFovBoneMax);
}

void CCmAnimated::Activate()
{
    RegisterListener();
    StartBlendIn();
}

void CCmAnimated::StartBlendIn()
{
    m_placeStart.SetObject(nullptr);
    m_placeStart.iBone = -1;
    if (m_pview) {
        SXform xformRot;
        SVec4 pos, scale;
        SXform::Decompose(m_pview->m_xformWorld, &pos, &xformRot, &scale);
        m_placeStart.pos = m_pview->m_xformWorld.row[3];
        QuatFromMatrix(m_placeStart.rot, xformRot);
        const float fov = m_pview->m_fov;
        m_placeStart.fov = {fov, fov, fov, fov};
    } else {
        m_placeStart.pos = {};
        m_placeStart.rot = g_quatIdentity;
    }
    // An interrupted blend keeps its speed: its rate per second carries into the new blend.
    SVec4 value, rate;
    m_trackBlend.EvaluateWithRate(&value, &rate);
    const double dOld = double(m_trackBlend.tickEnd - m_trackBlend.tickStart) * kdtPerTick;
    const float rStart = dOld > 0.0 ? float(rate.x / dOld) * m_dtBlendIn : 0.0f;
    m_trackBlend.valueStart = {};
    m_trackBlend.valueEnd = {1.0f, 1.0f, 1.0f, 1.0f};
    m_trackBlend.tangentEnd = {};
    m_trackBlend.tangentStart = {rStart, rStart, rStart, rStart};
    m_trackBlend.tickStart = m_trackBlend.TickNow();
    m_trackBlend.tickEnd = CmTickFromSeconds(m_trackBlend.tickStart * kdtPerTick + m_dtBlendIn);
    if (m_dtBlendIn < kdtCmCut)
        RequestViewCut();
}

void CCmAnimated::EvaluatePlacement(SVec4 *ppos, SQuat *prot, float *pfov)
{
    // A model channel would drive the field of view; no model reports channels yet.
    const float fovTarget = m_fov;
    SXform xformMode;
    GetMatWorld(xformMode);
    // The camera bone looks along its -z axis with y up.
    SXform xformView = g_xformIdentity;
    const SVec4 &ax = xformMode.row[0], &ay = xformMode.row[1], &az = xformMode.row[2];
    xformView.row[0] = {-az.x, -az.y, -az.z, 0.0f};
    xformView.row[1] = {-ax.x, -ax.y, -ax.z, 0.0f};
    xformView.row[2] = {ay.x, ay.y, ay.z, 0.0f};
    SQuat rotTarget;
    QuatFromMatrix(rotTarget, xformView);
    const SVec4 posTarget = xformMode.row[3];
    const float w = m_trackBlend.Evaluate().x;
    if (w >= 1.0f) {
        *ppos = posTarget;
        *prot = rotTarget;
        *pfov = fovTarget;
        return;
    }
    SVec4 posStart;
    SQuat rotStart;
    float fovStart;
    m_placeStart.Resolve(&posStart, &rotStart, &fovStart);
    *ppos = {posStart.x + (posTarget.x - posStart.x) * w, posStart.y + (posTarget.y - posStart.y) * w,
             posStart.z + (posTarget.z - posStart.z) * w, 1.0f};
    QuatSlerp(*prot, rotStart, rotTarget, {w, w, w, w});
    *pfov = fovStart + (fovTarget - fovStart) * w;
}

void CCmAnimated::Apply()
{
    if (!FIsActiveMode())
        return;
    SVec4 pos;
    SQuat rot;
    float fov;
    EvaluatePlacement(&pos, &rot, &fov);
    m_pview->SetWorldMatrix(XformFrom(pos, rot));
    if (!std::isfinite(fov) || fov < kflFovMin)
        fov = kflFovMin;
    m_pview->SetFov(fov);
    if (m_grf & kfCmAnimCutPending) {
        m_pview->RequestReset(1, g_vecZero);
        CSignalArgs args;
        args.AppendObject(this, kcidCmAnimated);
        FireSignal(&g_signalhub, kSignalAnimatedCameraCut, &args);
        m_grf &= ~kfCmAnimCutPending;
    }
}

void CCmAnimated::Deactivate(CCm *pcmNew)
{
    UnregisterListener();
    if (m_grf & (kfCmAnimCutPending | kfCmAnimCutAtEnd)) {
        RequestViewCut();
        return;
    }
    if (!(m_grf & (kfCmAnimTimedTakeOver | kfCmAnimSmoothToTarget | kfCmAnimSpringTakeOver)) || !pcmNew ||
        pcmNew->ClassId() != kcidCmIntegrated)
        return;
    CCmIntegrated *pcmi = static_cast<CCmIntegrated *>(pcmNew);
    if (m_grf & kfCmAnimTimedTakeOver) {
        pcmi->SetTimedEntry(2, 2, nullptr, m_dtTakeOver);
    } else if (m_grf & kfCmAnimSpringTakeOver) {
        pcmi->SetSpringEntry(2, m_rTakeOver, 1.0f, nullptr);
    } else {
        const SVec4 &v = m_vecSmoothToTarget;
        const SVec4 dir = {0.0f, v.y, v.x, v.x};
        pcmi->SetTimedEntry(2, 3, &dir, 1.0f);
    }
}

void CCmAnimated::SetCutCameraAtEnd(bool fCut)
{
    m_grf &= ~(kfCmAnimCutAtEnd | kfCmAnimTimedTakeOver | kfCmAnimSmoothToTarget | kfCmAnimSpringTakeOver);
    if (fCut)
        m_grf |= kfCmAnimCutAtEnd;
}

void CCmAnimated::SetSmoothToTargetAtEnd(const SVec4 &vec)
{
    m_grf &= ~(kfCmAnimCutAtEnd | kfCmAnimTimedTakeOver | kfCmAnimSpringTakeOver);
    m_grf |= kfCmAnimSmoothToTarget;
    m_vecSmoothToTarget = vec;
}
