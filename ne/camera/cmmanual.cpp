#include "ne/camera/cmmanual.h"

#include "ne/camera/cmfollow.h"
#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/core/identity.h"
#include "ne/core/ptrset.h"
#include "ne/input/joy.h"
#include "ne/input/usermgr.h"
#include "ne/math/scalar.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>

SCmManualTunables g_cmmanualtunables;

namespace {

constexpr int32_t kpriJoyManual = 18;
constexpr float kflMoveUnit = 1600.0f; // units per second at full input
constexpr float kflPitchMax = 1.5f;
constexpr float kflOrbitMin2 = 200.0f, kflOrbitMax2 = 2000.0f;
constexpr float kflOrbitMin3 = 50.0f;
constexpr float kflOrbitDistNew = 500.0f;
constexpr float kflFovZoomRate = 0.25f;
constexpr float kflFovMin = 0.01f, kflFovMax = 3.0f;
constexpr float kflFovFree = 0.85f;
constexpr float kflSpeedMoveMin = 0.1f, kflSpeedMoveMax = 4.0f;
constexpr float kflSpeedTurnMin = 0.3f, kflSpeedTurnMax = 3.0f;
constexpr float kflSpeedStep = 0.1f;
constexpr float kflBoostMoveGrowth = 6.0f, kflBoostTurnGrowth = 3.0f; // per second
constexpr float kflDropAhead = 300.0f;

// Button kinds read by the manual camera.
constexpr int32_t kbtnkStickLeft = 9, kbtnkStickRight = 10;
constexpr int32_t kbtnkPadUp = 163, kbtnkPadDown = 164, kbtnkPadLeft = 165, kbtnkPadRight = 166;
constexpr int32_t kbtnkLeave = 167, kbtnkDrop = 170, kbtnkFast = 171, kbtnkLower = 172, kbtnkBoost = 173;
constexpr int32_t kbtnkRaise = 174, kbtnkLock = 176, kbtnkUnlock = 177;

float SignedSquare(float v)
{
    return std::fabs(v) * v;
}

SVec4 EulerOf(const SXform &xform)
{
    SVec4 ang;
    SXform::EulerFromXform(ang, xform);
    return ang;
}

// Moves v toward target by at most dMax (vector length).
SVec4 Approach(const SVec4 &v, const SVec4 &target, float dMax)
{
    const SVec4 d = {target.x - v.x, target.y - v.y, target.z - v.z, 0.0f};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len <= dMax || len == 0.0f)
        return target;
    const float k = dMax / len;
    return {v.x + d.x * k, v.y + d.y * k, v.z + d.z * k, 0.0f};
}

} // namespace

CCmManual::CCmManual() : CCm(s_priority)
{
    const CIdTable &users = g_gametextlanguage.m_idtable;
    m_userId = users.m_aryId.C() > 0 ? users.m_aryId[0] : -1;
}

CCmManual::~CCmManual()
{
    if (m_pjoy)
        ReleaseJoy(m_pjoy);
    m_pjoy = nullptr;
    ClearOrbitTargets();
}

void CCmManual::ClearOrbitTargets()
{
    for (SCmOrbitTarget &target : m_atarget)
        SetTrackedRef(&target.plo, nullptr);
    m_atarget.clear();
    m_iTarget = -1;
}

SVec4 CCmManual::OrbitPoint(const SCmOrbitTarget &target) const
{
    const CXo *pxo = PXo(static_cast<CLo *>(target.plo));
    if (!pxo)
        return target.posLocal;
    SXform xform;
    if (target.iBone >= 0)
        pxo->GetBoneMatWorld(xform, target.iBone);
    else
        pxo->GetMatWorld(xform);
    return SXform::TransformPoint({target.posLocal.x, target.posLocal.y, target.posLocal.z, 1.0f}, xform);
}

void CCmManual::SetPlacement(const SVec4 &pos, const SVec4 &ang)
{
    SXform xform;
    SXform::FromEuler(xform, ang);
    xform.row[3] = {pos.x, pos.y, pos.z, 1.0f};
    SetWorldMatrix(xform);
}

void CCmManual::PlaceOnActivate()
{
    const SXform &xformView = m_pview->m_xformWorld;
    if ((m_submode == 2 || m_submode == 3) && m_iTarget >= 0 && m_iTarget < int(m_atarget.size())) {
        SCmOrbitTarget &target = m_atarget[size_t(m_iTarget)];
        const SVec4 p = OrbitPoint(target);
        SVec4 pos = xformView.row[3];
        if (target.offset.x != 0.0f || target.offset.y != 0.0f || target.offset.z != 0.0f)
            pos = {p.x + target.offset.x, p.y + target.offset.y, p.z + target.offset.z, 1.0f};
        else if (m_submode == 3)
            pos = {p.x - target.dist * xformView.row[0].x, p.y - target.dist * xformView.row[0].y,
                   p.z - target.dist * xformView.row[0].z, 1.0f};
        SXform xform;
        SXform::FromForwardZUp(xform, {p.x - pos.x, p.y - pos.y, p.z - pos.z, 0.0f});
        xform.row[3] = pos;
        SetWorldMatrix(xform);
        target.dist = std::hypot(p.x - pos.x, p.y - pos.y, p.z - pos.z);
        m_fov = m_pview->m_fov;
    } else if (m_submode == 4) {
        SetWorldMatrix(xformView);
        m_fov = m_pview->m_fov;
    } else {
        SVec4 ang = EulerOf(xformView);
        ang.x = 0.0f;
        SetPlacement(xformView.row[3], ang);
        m_fov = kflFovFree;
    }
}

void CCmManual::Activate()
{
    PlaceOnActivate();
    m_velMove = {};
    m_velTurn = {};
    RefreshController();
    RegisterListener();
}

void CCmManual::Deactivate(CCm *)
{
    RequestViewCut();
    if (m_pjoy)
        ReleaseJoy(m_pjoy);
    m_pjoy = nullptr;
    UnregisterListener();
}

void CCmManual::SetUserId(int32_t user)
{
    if (user == m_userId)
        return;
    m_userId = user;
    RefreshController();
}

void CCmManual::RefreshController()
{
    if (m_pjoy)
        ReleaseJoy(m_pjoy);
    m_pjoy = nullptr;
    if (FIsActiveMode() && m_userId != -1)
        m_pjoy = PJoyNewAll(&g_usermgr, m_userId, kpriJoyManual);
}

void CCmManual::SetSubmode(int32_t submode)
{
    if (submode == m_submode)
        return;
    const CIdTable &users = g_gametextlanguage.m_idtable;
    if (m_submode == 2)
        ClearOrbitTargets();
    if (m_submode == 4)
        SetUserId(users.m_aryId.C() > 0 ? users.m_aryId[0] : -1);
    m_submode = submode;
    if (submode == 2 || (submode == 3 && m_atarget.empty())) {
        CView *pview = g_worldmgr.PCurrentView();
        SCmOrbitTarget target;
        if (pview) {
            const SXform &xform = pview->m_xformRender;
            target.posLocal = {xform.row[3].x + kflOrbitDistNew * xform.row[0].x,
                               xform.row[3].y + kflOrbitDistNew * xform.row[0].y,
                               xform.row[3].z + kflOrbitDistNew * xform.row[0].z, 1.0f};
        }
        m_atarget.push_back(target);
        m_iTarget = int32_t(m_atarget.size()) - 1;
    }
    if (submode == 4 && users.m_aryId.C() >= 2)
        SetUserId(users.m_aryId[1]);
}

SCmManualInput CCmManual::ReadInput() const
{
    SCmManualInput in;
    CJoy *pjoy = m_pjoy;
    if (!pjoy)
        return in;
    in.x1 = SignedSquare(pjoy->XStickFromBtnk(kbtnkStickLeft));
    in.y1 = SignedSquare(pjoy->YStickFromBtnk(kbtnkStickLeft));
    in.x2 = SignedSquare(pjoy->XStickFromBtnk(kbtnkStickRight));
    in.y2 = SignedSquare(pjoy->YStickFromBtnk(kbtnkStickRight));
    in.c = SignedSquare(pjoy->UFromBtnkHeldNoClear(kbtnkPadUp) - pjoy->UFromBtnkHeldNoClear(kbtnkPadDown));
    in.s = m_submode == 3
               ? 0.0f
               : pjoy->UFromBtnkHeldNoClear(kbtnkPadLeft) - pjoy->UFromBtnkHeldNoClear(kbtnkPadRight);
    in.u = SignedSquare(pjoy->UFromBtnkHeldNoClear(kbtnkRaise) - pjoy->UFromBtnkHeldNoClear(kbtnkLower));
    in.roll = SignedSquare(pjoy->UFromBtnkHeldNoClear(kbtnkBoost) - pjoy->UFromBtnkHeldNoClear(kbtnkFast));
    in.fBoost = pjoy->FIsBtnkHeldNoClear(kbtnkBoost);
    in.fFast = pjoy->FIsBtnkHeldNoClear(kbtnkFast);
    in.fRollSwap = pjoy->FIsBtnkHeldNoClear(kbtnkUnlock);
    in.fLeave = pjoy->FIsBtnkPressedPeek(kbtnkLeave);
    in.fDrop = pjoy->FIsBtnkPressedPeek(kbtnkDrop);
    in.fLock = pjoy->FIsBtnkPressedPeek(kbtnkLock);
    in.fUnlock = pjoy->FIsBtnkPressedPeek(kbtnkUnlock);
    in.fPadUp = pjoy->FIsBtnkPressedPeek(kbtnkPadUp);
    in.fPadDown = pjoy->FIsBtnkPressedPeek(kbtnkPadDown);
    in.fPadLeft = pjoy->FIsBtnkPressedPeek(kbtnkPadLeft);
    in.fPadRight = pjoy->FIsBtnkPressedPeek(kbtnkPadRight);
    return in;
}

void CCmManual::Apply()
{
    Step(ReadInput(), g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt);
}

void CCmManual::Step(const SCmManualInput &in, float dt)
{
    const SCmManualTunables &tun = g_cmmanualtunables;
    SVec4 move = {};
    float rateYaw = 0.0f, ratePitch = 0.0f, rateRoll = 0.0f;
    bool fTurned = false;
    SXform xform;
    GetMatWorld(xform);
    switch (m_submode) {
    case 1:
        move = {in.y2, in.fRollSwap ? 0.0f : in.x2, in.u, 0.0f};
        ratePitch = in.c;
        rateYaw = in.s;
        rateRoll = in.fRollSwap ? in.x2 : 0.0f;
        break;
    case 2:
    case 3: {
        if (m_iTarget < 0 || m_iTarget >= int(m_atarget.size()))
            break;
        if (m_submode == 3 && (in.fPadLeft || in.fPadRight) && !m_atarget.empty()) {
            const int c = int(m_atarget.size());
            m_iTarget = (m_iTarget + (in.fPadRight ? 1 : c - 1)) % c;
        }
        SCmOrbitTarget &target = m_atarget[size_t(m_iTarget)];
        const SVec4 p = OrbitPoint(target);
        SVec4 ang = EulerOf(xform);
        ang.y = std::clamp(WrapAngle(ang.y + dt * in.y2), -kflPitchMax, kflPitchMax);
        ang.z = WrapAngle(ang.z + dt * in.x2);
        target.dist -= in.c * kflMoveUnit * dt;
        target.dist = m_submode == 2 ? std::clamp(target.dist, kflOrbitMin2, kflOrbitMax2)
                                     : std::max(target.dist, kflOrbitMin3);
        SXform xformRot;
        SXform::FromEuler(xformRot, ang);
        const SVec4 &f = xformRot.row[0];
        SetPlacement({p.x - target.dist * f.x, p.y - target.dist * f.y, p.z - target.dist * f.z, 1.0f}, ang);
        fTurned = true;
        break;
    }
    case 4:
        if (in.fLock) {
            m_fFrameLocked = 1;
            m_xformLocked = xform;
        }
        if (in.fUnlock)
            m_fFrameLocked = 0;
        if (in.fPadUp)
            m_speedMove += kflSpeedStep;
        if (in.fPadDown)
            m_speedMove -= kflSpeedStep;
        if (in.fPadLeft)
            m_speedTurn -= kflSpeedStep;
        if (in.fPadRight)
            m_speedTurn += kflSpeedStep;
        m_speedMove = std::clamp(m_speedMove, kflSpeedMoveMin, kflSpeedMoveMax);
        m_speedTurn = std::clamp(m_speedTurn, kflSpeedTurnMin, kflSpeedTurnMax);
        move = {m_speedMove * in.y1, -m_speedMove * in.x1, m_speedMove * in.u, 0.0f};
        rateYaw = -m_speedTurn * in.x2;
        ratePitch = m_speedTurn * in.y2;
        rateRoll = m_speedTurn * in.roll;
        break;
    default: {
        float speed = tun.speedMove, turn = tun.speedTurn;
        if (in.fBoost && in.fFast) {
            speed = tun.speedMoveFast;
            turn = tun.speedTurnFast;
        } else if (in.fBoost) {
            speed = std::min(m_speedMove + kflBoostMoveGrowth * dt, tun.speedMoveCap);
            turn = std::min(m_speedTurn + kflBoostTurnGrowth * dt, tun.speedTurnCap);
        }
        m_speedMove = speed;
        m_speedTurn = turn;
        move = {speed * (in.c + in.y1), speed * (in.s - in.x1), speed * in.u, 0.0f};
        rateYaw = -turn * in.x2;
        ratePitch = turn * in.y2;
        break;
    }
    }

    if (!fTurned) {
        GetMatWorld(xform);
        const bool fMove = move.x != 0.0f || move.y != 0.0f || move.z != 0.0f;
        if (fMove || m_fMoveSmoothing) {
            const SXform &frame = (m_submode == 4 && m_fFrameLocked) ? m_xformLocked : xform;
            SVec4 vel = {};
            for (int i = 0; i < 3; ++i) {
                const float k = kflMoveUnit * (i == 0 ? move.x : i == 1 ? move.y : move.z);
                vel.x += k * frame.row[i].x;
                vel.y += k * frame.row[i].y;
                vel.z += k * frame.row[i].z;
            }
            if (m_fMoveSmoothing)
                vel = Approach(m_velMove, vel, dt * m_accelMoveMax);
            m_velMove = vel;
            xform.row[3] = {xform.row[3].x + vel.x * dt, xform.row[3].y + vel.y * dt,
                            xform.row[3].z + vel.z * dt, 1.0f};
        }
        SVec4 ang = EulerOf(xform);
        if (rateYaw != 0.0f || ratePitch != 0.0f || rateRoll != 0.0f || m_fTurnSmoothing) {
            SVec4 rates = {rateRoll, ratePitch * (tun.fInvertV ? 1.0f : -1.0f),
                           rateYaw * (tun.fInvertH ? -1.0f : 1.0f), 0.0f};
            if (m_fTurnSmoothing)
                rates = Approach(m_velTurn, rates, dt * m_accelTurnMax);
            m_velTurn = rates;
            ang.x = WrapAngle(ang.x + rates.x * dt);
            ang.y = std::clamp(WrapAngle(ang.y + rates.y * dt), -kflPitchMax, kflPitchMax);
            ang.z = WrapAngle(ang.z + rates.z * dt);
        }
        SetPlacement(xform.row[3], ang);
    }

    m_fov = std::clamp(m_fov - dt * kflFovZoomRate * in.zoom, kflFovMin, kflFovMax);
    if (!m_pview)
        return;
    if (FIsActiveMode()) {
        GetMatWorld(xform);
        m_pview->SetWorldMatrix(xform);
        m_pview->SetFov(m_fov);
    }
    // The leave and drop buttons act even while another of the view's modes drives it.
    if (in.fDrop) {
        const CIdTable &users = g_gametextlanguage.m_idtable;
        CBasic *pobj = users.m_aryId.C() > 0 ? users.PFind(users.m_aryId[0]) : nullptr;
        if (DropCharacter(m_pview, static_cast<CLo *>(pobj)))
            SwitchFreeCamerasOff();
    } else if (in.fLeave) {
        CView *pview = m_pview;
        const bool fOtherMode = pview->m_pcmActive != this ||
                                pview->m_pcmActive == static_cast<CCm *>(pview->m_pcmFixed) ||
                                pview->m_pcmActive == static_cast<CCm *>(pview->m_pcmFollow);
        if (!fOtherMode && m_submode == 0 && !m_atarget.empty() && in.fFast) {
            SetSubmode(3);
            AttachToView(pview);
        } else {
            SwitchFreeCamerasOff();
        }
    }
}

void CCmManual::SwitchFreeCamerasOff()
{
    CView *pview = g_worldmgr.PCurrentView();
    if (!pview)
        return;
    CCmManual *pcmManual = pview->PCmManual();
    pcmManual->m_fIgnoreJolts = 0;
    pview->PCmFixed()->DetachFromView();
    pview->PCmFollow()->DetachFromView();
    pcmManual->DetachFromView();
}

bool CCmManual::DropCharacter(CView *pview, CLo *plo)
{
    CXo *pxo = PXo(plo);
    if (!pview || !pxo)
        return false;
    SXform xformUpright;
    SXform::SplitTilt(pview->m_xformWorld, nullptr, &xformUpright);
    const SVec4 &pos = pview->m_xformWorld.row[3];
    const SVec4 &f = pview->m_xformWorld.row[0];
    const SVec4 posDrop = {pos.x + kflDropAhead * f.x, pos.y + kflDropAhead * f.y, pos.z + kflDropAhead * f.z,
                           1.0f};
    // No ground probe reaches the world yet, so the point ahead itself is used.
    xformUpright.row[3] = posDrop;
    pxo->SetWorldTransform(posDrop, xformUpright);
    pxo->SetLinearVelocity({});
    pxo->SetAngularVelocity({});
    return false;
}
