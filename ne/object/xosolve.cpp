#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/frameclock.h"
#include "ne/math/quat.h"
#include "ne/math/scalar.h"
#include "ne/object/so.h"
#include "ne/object/xosolvesnapcomp.h"
#include "ne/world/worldmgr.h"

#include <cmath>

int32_t g_serialSolve = 0;

namespace {

constexpr uint8_t kfRequestMoving = 0x01;
constexpr uint8_t kfRequestFollow = 0x02;

bool FNearlyZero3(const SVec4 &v)
{
    return std::fabs(v.x) < g_flNearlyZero && std::fabs(v.y) < g_flNearlyZero &&
           std::fabs(v.z) < g_flNearlyZero;
}

bool FFinite3(const SVec4 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool FFinite4(const SVec4 &v)
{
    return FFinite3(v) && std::isfinite(v.w);
}

// The rotation of rotation vector r: axis r / |r| (x when |r|^2 is below
// 1e-30), angle |r|.
SQuat QuatOfRotationVector(const SVec4 &r)
{
    const float lenSq = LengthSq(r);
    if (lenSq < g_flSmallestNormal * g_flSmallestNormal)
        return g_quatIdentity;
    const float len = std::sqrt(lenSq);
    const SVec4 axis = lenSq < g_flNormalizeMinSq ? g_vecXAxis : r * (1.0f / len);
    return QuatFromAxisAngle(axis, len);
}

SVec4 RotateQuatStep(const SQuat &q, const SVec4 &v)
{
    return QuatRotate(q, WithW(v, 0));
}

} // namespace

int SXoSolver::Update()
{
    return POwner()->Solve();
}

CBasic *SXoSolver::Owner()
{
    return POwner();
}

void SXoSolver::SetSolveClock(uint8_t mode)
{
    POwner()->SetSolveClock(mode);
}

void CXoSolve::SetSolveClock(uint8_t mode)
{
    if (int8_t(mode) == m_solver.m_listk)
        return;
    m_solver.SetUpdateList(int8_t(mode));
    RecomputeSolveDependency();
}

int CXoSolve::Solve()
{
    SolveTransform();
    return 2;
}

CXoSolve::~CXoSolve()
{
    // The links stay alive; they only leave this object's list.
    while (CSolveLink *plink = m_plinkFirst) {
        m_plinkFirst = plink->m_plinkNext;
        plink->m_plinkNext = nullptr;
    }
    m_solver.m_fDisabled |= 1;
    m_solver.m_abRequest[0] = m_solver.m_abRequest[1] = 0;
    m_solver.SyncRegistration();
    m_solver.SetParent(nullptr);
}

const SXform &CXoSolve::PaletteEntry(int iBone) const
{
    const int i = iBone + 1;
    if (i <= 0 || i >= m_cPalette || !m_pxformPalette)
        return m_xformRoot;
    return m_pxformPalette[i];
}

bool CXoSolve::FSolvedThisFrame() const
{
    return m_frameSolved == g_worldmgr.m_cFrame;
}

void CXoSolve::MarkSolvedThisFrame()
{
    m_frameSolved = g_worldmgr.m_cFrame;
}

void CXoSolve::CacheWorldMatrix()
{
    GetMatWorld(m_xformRoot);
    m_serialCache = ++g_serialSolve;
    if (FSolvedThisFrame())
        m_xformPrev = m_xformRoot;
    if (CXoSolveSnapshotComp *pcomp = PTransformCompOwned()) {
        if (m_replicationMode == 1)
            pcomp->m_bContent |= kfXoSnapTransform;
        pcomp->CheckSend();
    }
}

CXoSolveSnapshotComp *CXoSolve::PTransformCompOwned() const
{
    if (!m_psnapobj || m_psnapobj->m_idMachineOwner != PNetSession()->m_idMachineLocal)
        return nullptr;
    return static_cast<CXoSolveSnapshotComp *>(m_psnapobj->PComp(kcomptypeTransform));
}

void CXoSolve::OnReparented(CLo *ploParentOld)
{
    CXo::OnReparented(ploParentOld);
    if (CXoSolveSnapshotComp *pcomp = PTransformCompOwned())
        pcomp->CheckSend();
}

void CXoSolve::GetSnapshotCompMask(uint64_t *pgrfComp)
{
    CXo::GetSnapshotCompMask(pgrfComp);
    *pgrfComp |= 1ull << kcomptypeTransform;
}

void CXoSolve::InitFromDefinition(const SSpawnArgs *pargs)
{
    CXo::InitFromDefinition(pargs);
    RecomputeSolveDependency();
    GetMatWorld(m_xformRoot);
    m_serialCache = ++g_serialSolve;
}

void CXoSolve::RefreshFollowRequest()
{
    bool fFollow = false;
    if (m_pParent && FAdded()) {
        if (const CXoSolve *pxoParent = PXoSolve(m_pParent)) {
            // The parent's registration stands for its phase: active (moving)
            // counts at the root, settling counts at a bone.
            const int8_t regstate = pxoParent->m_solver.m_regstate;
            fFollow = m_iParentBone < 0 ? regstate >= 1 : regstate >= 0;
        }
    }
    if (fFollow)
        m_solver.m_abRequest[0] |= kfRequestFollow;
    else
        m_solver.m_abRequest[0] &= uint8_t(~kfRequestFollow);
    m_solver.SyncRegistration();
}

void CXoSolve::OnAdd()
{
    CXo::OnAdd();
    m_solver.m_fDisabled &= uint8_t(~1);
    m_solver.SyncRegistration();
    RefreshFollowRequest();
    CacheWorldMatrix();
    m_xformPrev = m_xformRoot;
}

void CXoSolve::OnRemove()
{
    m_solver.m_fDisabled |= 1;
    m_solver.SyncRegistration();
    m_solver.m_abRequest[0] &= uint8_t(~kfRequestFollow);
    m_solver.SyncRegistration();
    CXo::OnRemove();
}

void CXoSolve::AttachDo(CLo *ploParent, int iBone, uint32_t grf, CLo *ploAfter)
{
    CXo::AttachDo(ploParent, iBone, grf, ploAfter);
    RefreshFollowRequest();
    RecomputeSolveDependency();
}

void CXoSolve::RecomputeSolveDependency()
{
    SWorldUpdater *pupd = nullptr;
    for (CSolveLink *plink = m_plinkFirst; plink; plink = plink->m_plinkNext) {
        if (CXoSolve *pxoTarget = PXoSolve(plink->m_ploTarget)) {
            pupd = &pxoTarget->m_solver;
            break;
        }
        if (plink->m_ploTarget)
            break; // a target that does not solve orders nothing
    }
    if (!pupd && m_pParent && m_fFollowParent) {
        CXoSolve *pxoParent = PXoSolve(m_pParent);
        if (pxoParent && pxoParent->m_solver.m_listk == m_solver.m_listk)
            pupd = &pxoParent->m_solver;
    }
    m_solver.SetParent(pupd);
}

void CXoSolve::GetOwnVelMat(SXform &out) const
{
    // p V = v + w x (p - c) for world points p: the rotation rows are the
    // skew matrix of w, the translation v - w x c.
    const SVec4 &w = m_angvel;
    SVec4 center;
    if (FIsSo(this) && !m_pParent) {
        // A free solid turns about its centre of mass, whatever centre its motion steps use.
        center = static_cast<const CSo *>(this)->GetCenterOfMassWorld();
    } else {
        SXform local;
        GetMatLocal(local);
        center = SXform::TransformPoint(WithW(m_posCenterLocal, 1), local);
        if (m_pParent && m_fFollowParent)
            center = SXform::TransformPoint(center, ParentFrame());
    }
    out.row[0] = SVec4{0, w.z, -w.y, 0};
    out.row[1] = SVec4{-w.z, 0, w.x, 0};
    out.row[2] = SVec4{w.y, -w.x, 0, 0};
    out.row[3] = WithW(m_vel - Cross(w, center), 0);
}

void CXoSolve::GetVelMatBone(SXform &out, int iBone) const
{
    GetOwnVelMat(out);
    SXform velParent;
    CXo::GetVelMatBone(velParent, iBone);
    for (int i = 0; i < 4; ++i)
        out.row[i] += velParent.row[i];
}

namespace {

void RefreshMovingRequest(CXoSolve *pxo)
{
    if (LengthSq(pxo->m_vel) + LengthSq(pxo->m_angvel) > 0)
        pxo->m_solver.m_abRequest[0] |= kfRequestMoving;
    else
        pxo->m_solver.m_abRequest[0] &= uint8_t(~kfRequestMoving);
    pxo->m_solver.SyncRegistration();
}

} // namespace

void CXoSolve::SetLinearVelocity(const SVec4 &vel)
{
    if (m_pParent && LengthSq(vel) != 0)
        return; // attached objects move with their parent
    m_vel = FNearlyZero3(vel) ? g_vecZero : WithW(vel, 0);
    RefreshMovingRequest(this);
}

void CXoSolve::SetAngularVelocity(const SVec4 &vel)
{
    if (m_pParent && LengthSq(vel) != 0)
        return;
    m_angvel = FNearlyZero3(vel) ? g_vecZero : WithW(vel, 0);
    RefreshMovingRequest(this);
}

float CXoSolve::DtStep() const
{
    // Mode 1 steps with the frame clock's second layer, every other mode with the game clock.
    return m_solver.m_listk == 1 ? g_frameclock.m_aclk[CLOCKK_Frame].m_dt
                                 : g_frameclock.m_aclk[CLOCKK_Game].m_dt;
}

void CXoSolve::IntegrateLinear(const SVec4 &accel)
{
    const float dt = DtStep();
    m_velNext = m_vel + WithW(accel, 0) * dt;
    m_velMean = (m_vel + m_velNext) * 0.5f;
    m_posTarget = m_pos + m_velMean * dt;
}

void CXoSolve::IntegrateAngular(const SVec4 &accel)
{
    SetTargetPosMidpointVelocity(m_angvel + WithW(accel, 0) * DtStep());
}

void CXoSolve::SetTargetPosMidpointVelocity(const SVec4 &angvel)
{
    m_angvelNext = WithW(angvel, 0);
    m_angvelMean = (m_angvel + m_angvelNext) * 0.5f;
    m_rotTarget = QuatNormalize(QuatMultiply(QuatOfRotationVector(m_angvelMean * DtStep()), m_rot));
}

void CXoSolve::IntegrateMotion(const SVec4 &accelLinear, const SVec4 &accelAngular)
{
    if (FNearlyZero3(m_posCenterLocal) || !FIsSo(this) || m_pParent) {
        IntegrateLinear(accelLinear);
        IntegrateAngular(accelAngular);
        return;
    }
    // An unparented solid object turning about an offset centre: its
    // position swings about the centre by the rotation step.
    const float dt = DtStep();
    IntegrateAngular(accelAngular);
    const SQuat q = QuatOfRotationVector(m_angvelMean * dt);
    SXform local;
    GetMatLocal(local);
    const SVec4 center = SXform::TransformPoint(WithW(m_posCenterLocal, 1), local);
    const SVec4 offset = WithW(m_pos - center, 0);
    const SVec4 swing = RotateQuatStep(q, offset) - offset;
    m_velNext = m_vel + WithW(accelLinear, 0) * dt;
    m_posTarget = m_pos + (m_vel + m_velNext) * (0.5f * dt) + swing;
    m_velMean = dt != 0 ? (m_posTarget - m_pos) * (1.0f / dt) : m_velNext;
}

void CXoSolve::SetVelocityMidpoint(const SVec4 &vel)
{
    m_velNext = WithW(vel, 0);
    m_velMean = (m_vel + m_velNext) * 0.5f;
    m_posTarget = m_pos + m_velMean * DtStep();
}

void CXoSolve::SetTargetPosTrackVelocity(const SVec4 &pos, const SVec4 *pvelNext)
{
    const float dt = DtStep();
    m_posTarget = WithW(pos, 0);
    m_velMean = dt != 0 ? (m_posTarget - m_pos) * (1.0f / dt) : g_vecZero;
    m_velNext = pvelNext ? WithW(*pvelNext, 0) : m_velMean;
}

void CXoSolve::SetRotationTrackAngularVelocity(const SQuat &rot, const SVec4 *pvelNext)
{
    const float dt = DtStep();
    m_rotTarget = QuatNormalize(rot);
    const SQuat d = QuatMultiply(m_rotTarget, QuatConjugate(m_rot));
    const SVec4 vecpart = {d.x, d.y, d.z, 0};
    const float lenSq = LengthSq(vecpart);
    const float len = std::sqrt(lenSq);
    const float angle = WrapAngle(2 * std::atan2(len, d.w));
    const SVec4 axis = lenSq < g_flNormalizeMinSq ? g_vecXAxis : vecpart * (1.0f / len);
    m_angvelMean = dt != 0 ? axis * (angle / dt) : g_vecZero;
    m_angvelNext = pvelNext ? WithW(*pvelNext, 0) : m_angvelMean;
}

void CXoSolve::SetWorldMatrixTrackAngularVelocity(const SXform &mat, const SVec4 *pangvelNext)
{
    SXform rot;
    SXform::Decompose(mat, nullptr, &rot, nullptr);
    rot.row[3] = g_vecOrigin;
    SQuat q;
    QuatFromMatrix(q, rot);
    SetRotationTrackAngularVelocity(q, pangvelNext);
}

void CXoSolve::MoveUpdate()
{
    m_velNext = m_velMean = m_vel;
    m_posTarget = m_pos + m_vel * DtStep();
    IntegrateAngular(g_vecZero);
}

void CXoSolve::StepMotion()
{
    MoveUpdate();
    if (FFinite3(m_velMean) && FFinite3(m_angvelMean) && FFinite3(m_posTarget) && FFinite4(m_rotTarget)) {
        m_pos = WithW(m_posTarget, 0);
        m_rot = m_rotTarget;
        m_vel = m_velNext;
        m_angvel = m_angvelNext;
        RefreshMovingRequest(this);
    } else {
        g_worldmgr.AddInvalidMotion(this);
    }
}

void CXoSolve::SolveTransform()
{
    StepMotion();
    CacheWorldMatrix();
}

CSolveLink::CSolveLink(int kind, CXoSolve *pxoSource, CLo *ploTarget) : m_kind(kind), m_pxoSource(pxoSource)
{
    if (pxoSource) {
        pxoSource->referrers.Add(&m_pxoSource);
        // Before the first link of a lower kind: after those of equal kind.
        CSolveLink **pplink = &pxoSource->m_plinkFirst;
        while (*pplink && (*pplink)->m_kind >= kind)
            pplink = &(*pplink)->m_plinkNext;
        m_plinkNext = *pplink;
        *pplink = this;
    }
    SetTarget(ploTarget);
}

CSolveLink::~CSolveLink()
{
    CXoSolve *pxoSource = m_pxoSource;
    if (pxoSource) {
        for (CSolveLink **pplink = &pxoSource->m_plinkFirst; *pplink; pplink = &(*pplink)->m_plinkNext) {
            if (*pplink == this) {
                *pplink = m_plinkNext;
                break;
            }
        }
    }
    m_pxoSource = nullptr; // the target's release below must not order the source again
    SetTarget(nullptr);
    if (pxoSource) {
        pxoSource->RecomputeSolveDependency();
        pxoSource->referrers.Remove(&m_pxoSource);
    }
}

void CSolveLink::SetTarget(CLo *ploTarget)
{
    // A tagged entry: the target's death calls OnTargetGone instead of nulling a word.
    void *pvWatcher = reinterpret_cast<void *>(
        reinterpret_cast<uintptr_t>(static_cast<IPtrSetWatcher *>(this)) | CPtrSet::kgrfWatcher);
    if (m_ploTarget)
        m_ploTarget->referrers.Remove(pvWatcher);
    m_ploTarget = ploTarget;
    if (ploTarget)
        ploTarget->referrers.Add(pvWatcher);
    if (m_pxoSource)
        m_pxoSource->RecomputeSolveDependency();
}

void CSolveLink::OnTargetGone(void *)
{
    SetTarget(nullptr);
}
