#include "ne/object/xosolvesnapcomp.h"

#include "ne/coop/netobjref.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/quantranges.h"
#include "ne/object/so.h"

#include <cmath>

namespace {

constexpr float kdistSqMove = 4.0f;
constexpr float kangleTurn = 0.0872665f; // 5 degrees
constexpr float kdistSqScale = 1e-5f;
constexpr int kcbitBone = 10;
constexpr int kiBoneMax = (1 << kcbitBone) - 2;
constexpr SQuantRange kquantScaleDir = {-1.0f, 1.0f, 8};
constexpr SVec4 kscaleDefault = {1, 1, 1, 0};
constexpr int kSnapEventAppeared = 0;

bool FFinite4(const SVec4 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

int32_t ParentSnapId(const CXo *pxo)
{
    const CLo *ploParent = pxo->PParent();
    return ploParent && ploParent->m_psnapobj ? int32_t(ploParent->m_psnapobj->m_id) : -1;
}

} // namespace

CXoSolveSnapshotComp::CXoSolveSnapshotComp(CSnapObject *psnapobj)
    : CSnapshotComp(psnapobj, kcomptypeTransform, 1, 0)
{
}

CXoSolveSnapshotComp::~CXoSolveSnapshotComp()
{
    SetParentWait(false);
}

CXo *CXoSolveSnapshotComp::PXoOwner() const
{
    return m_psnapobj ? PXo(m_psnapobj->m_pGameObject) : nullptr;
}

void CXoSolveSnapshotComp::Capture()
{
    // Receivers apply these as local values; world values would displace a parented object
    // by its parent twice.
    const CXo *pxo = PXoOwner();
    if (!pxo)
        return;
    m_pos = pxo->m_pos;
    m_rot = pxo->m_rot;
    m_scale = pxo->m_scale;
    m_idParent = ParentSnapId(pxo);
    m_iParentBone = pxo->m_iParentBone;
    m_bContent = 0;
    if (pxo->m_replicationMode == 1)
        m_bContent |= kfXoSnapTransform;
    if (m_idParent != -1)
        m_bContent |= kfXoSnapParent;
}

void CXoSolveSnapshotComp::CheckSend()
{
    const CXo *pxo = PXoOwner();
    if (!pxo)
        return;
    bool fChanged = false;
    if (m_bContent & kfXoSnapTransform) {
        SVec4 axis;
        const float angle = AxisAngleFromQuat(QuatMultiply(pxo->m_rot, QuatConjugate(m_rot)), axis);
        fChanged = LengthSq(WithW(pxo->m_pos - m_pos, 0)) >= kdistSqMove || std::fabs(angle) >= kangleTurn ||
                   LengthSq(WithW(pxo->m_scale - m_scale, 0)) >= kdistSqScale;
    }
    const int32_t idParent = ParentSnapId(pxo);
    fChanged = fChanged || idParent != m_idParent || pxo->m_iParentBone != m_iParentBone;
    if (!fChanged)
        return;
    MarkDirty(1);
    m_pos = pxo->m_pos;
    m_rot = pxo->m_rot;
    m_scale = pxo->m_scale;
    m_idParent = idParent;
    m_iParentBone = pxo->m_iParentBone;
    if (m_idParent != -1)
        m_bContent |= kfXoSnapParent;
}

void CXoSolveSnapshotComp::Write(CBitWriter &writer, const SDirtyBlock &block)
{
    if (!block.FGet(m_type))
        return;
    writer.WriteBits(m_bContent & (kfXoSnapTransform | kfXoSnapParent), 2);
    if (m_bContent & kfXoSnapTransform) {
        writer.WriteQuantizedVec3(m_pos, g_aquantWideRange);
        writer.WriteQuat(m_rot, g_quantRotation);
        writer.WriteScaledDirOpt(m_scale, kscaleDefault, kquantScaleDir);
    }
    if (m_bContent & kfXoSnapParent) {
        writer.WriteBits(uint32_t(m_idParent + 1), 32);
        const int iBone = m_iParentBone >= -1 && m_iParentBone <= kiBoneMax ? m_iParentBone : -1;
        writer.WriteBits(uint32_t(iBone + 1), kcbitBone);
    }
}

void CXoSolveSnapshotComp::Read(CBitReader &reader, const SDirtyBlock &block)
{
    if (!block.FGet(m_type))
        return;
    m_bContent = uint8_t(reader.ReadBits(2));
    if (m_bContent & kfXoSnapTransform) {
        m_pos = WithW(reader.ReadQuantizedVec3(g_aquantWideRange), 0);
        m_rot = reader.ReadQuat(g_quantRotation);
        m_scale = WithW(reader.ReadScaledDirOpt(kscaleDefault, kquantScaleDir), 1);
    }
    if (m_bContent & kfXoSnapParent) {
        m_idParent = NetReadObjId(reader);
        m_iParentBone = int32_t(reader.ReadBits(kcbitBone)) - 1;
    }
    m_grfChanged |= 1;
}

void CXoSolveSnapshotComp::Apply()
{
    CXo *pxo = PXoOwner();
    if (!pxo)
        return;
    if (m_bContent & kfXoSnapTransform) {
        // A peer's non-finite value is ignored, each on its own, as a non-positive scale is.
        const bool fPos = FFinite4(WithW(m_pos, 0));
        const bool fRot = FFinite4(m_rot);
        if (fPos || fRot)
            pxo->SetPosRotLocal(fPos ? m_pos : pxo->m_pos, fRot ? m_rot : pxo->m_rot);
        pxo->SetScale(m_scale);
    }
    if (!(m_bContent & kfXoSnapParent))
        return;
    if (m_idParent == -1) {
        if (pxo->PParent())
            pxo->ReparentInPlace(nullptr, 0);
        return;
    }
    const CSnapObject *psnapobjParent = PNetSession()->PSnapObjectById(uint32_t(m_idParent));
    if (!psnapobjParent || !psnapobjParent->m_pGameObject) {
        if (m_hsubWait < 0)
            SetParentWait(true);
        return;
    }
    CLo *ploParent = psnapobjParent->m_pGameObject;
    // A bone the parent lacks is its root.
    int iBone = m_iParentBone;
    if (!FIsSo(ploParent) || iBone >= static_cast<const CSo *>(ploParent)->GetBoneCount())
        iBone = -1;
    pxo->AttachTo(ploParent, iBone, 0);
}

void CXoSolveSnapshotComp::SetParentWait(bool fWait)
{
    if (fWait == (m_hsubWait >= 0))
        return;
    CNetSession *psession = PNetSession();
    if (fWait) {
        m_hsubWait = psession->SubscribeSnapshotEvent(kSnapEventAppeared, uint32_t(m_idParent),
                                                      OnParentAppeared, this);
    } else {
        psession->UnsubscribeSnapshotEvent(m_hsubWait);
        m_hsubWait = -1;
    }
}

void CXoSolveSnapshotComp::OnParentAppeared(CSnapObject *psnapobjParent, void *pvComp)
{
    (void)psnapobjParent;
    CXoSolveSnapshotComp *pcomp = static_cast<CXoSolveSnapshotComp *>(pvComp);
    pcomp->SetParentWait(false);
    pcomp->m_grfChanged |= 1;
    pcomp->Apply();
    pcomp->m_grfChanged = 0;
}
