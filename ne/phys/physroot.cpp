#include "ne/phys/physroot.h"

#include "ne/math/quat.h"
#include "ne/object/so.h"
#include "ne/phys/physset.h"
#include "ne/phys/physsetdata.h"
#include "ne/phys/xp.h"
#include "ne/world/worldmgr.h"

#include <cmath>
#include <cstring>

namespace {

// The solver request bit that keeps an awake physics root's owner solving.
constexpr uint8_t kfRequestPhysicsAwake = 0x04;

// The top solid object of the owner's attachment chain.
CSo *PSoTop(CSo *pso)
{
    while (FIsSo(pso->PParentAttached()))
        pso = static_cast<CSo *>(pso->PParentAttached());
    return pso;
}

} // namespace

SPhysRoot::~SPhysRoot()
{
    // Sets still reporting here (an owner destroyed without leaving the world) are let go.
    while (CPhysSet *pset = m_psetFirst) {
        UnlinkSet(pset);
        pset->MarkChanged();
    }
    g_worldmgr.m_xp.UnlinkRoot(this);
}

void SPhysRoot::LinkSet(CPhysSet *pset)
{
    pset->m_psetPrev = m_psetLast;
    pset->m_psetNext = nullptr;
    (m_psetLast ? m_psetLast->m_psetNext : m_psetFirst) = pset;
    m_psetLast = pset;
    pset->m_proot = this;
}

void SPhysRoot::UnlinkSet(CPhysSet *pset)
{
    if (pset->m_proot != this)
        return;
    (pset->m_psetPrev ? pset->m_psetPrev->m_psetNext : m_psetFirst) = pset->m_psetNext;
    (pset->m_psetNext ? pset->m_psetNext->m_psetPrev : m_psetLast) = pset->m_psetPrev;
    pset->m_psetNext = pset->m_psetPrev = nullptr;
    pset->m_proot = nullptr;
}

void SPhysRoot::SetLevel(int32_t level)
{
    if (level == m_level)
        return;
    const int32_t levelOld = m_level;
    CXp &xp = g_worldmgr.m_xp;
    xp.UnlinkRoot(this);
    m_level = level;
    xp.LinkRoot(this);
    for (CPhysSet *pset = m_psetFirst; pset; pset = pset->m_psetNext)
        pset->MarkChanged();
    if ((levelOld == 4 || level == 4) && m_psoOwner) {
        uint8_t &grfRequest = m_psoOwner->m_solver.m_abRequest[0];
        grfRequest = level == 4 ? uint8_t(grfRequest | kfRequestPhysicsAwake)
                                : uint8_t(grfRequest & ~kfRequestPhysicsAwake);
        m_psoOwner->m_solver.SyncRegistration();
    }
}

void SPhysRoot::RefreshLevel()
{
    if (!m_psetFirst) {
        SetLevel(-1);
        return;
    }
    if (m_levelRequested >= 0 && m_levelRequested <= 4) {
        SetLevel(m_levelRequested);
        return;
    }
    if (!m_psoOwner || m_psoOwner->PParentAttached()) {
        SetLevel(0);
        return;
    }
    switch (m_psoOwner->m_physSet.GetCollisionLevel()) {
    case 1:
        SetLevel(2);
        break;
    case 2:
        SetLevel(m_level == 3 ? 3 : 4);
        break;
    default:
        SetLevel(0);
        break;
    }
}

void SPhysRoot::Wake()
{
    if (m_level == 3)
        SetLevel(4);
}

void SPhysRoot::Settle()
{
    if (CSo *pso = m_psoOwner) {
        const float dt = pso->DtStep();
        const SVec4 vel = pso->GetVelCenterWorld();
        const SVec4 rotvec = pso->GetAngVelWorld() * (-0.5f * dt);
        const float lenSq = rotvec.x * rotvec.x + rotvec.y * rotvec.y + rotvec.z * rotvec.z;
        SQuat q = g_quatIdentity;
        if (lenSq > 1e-30f) {
            const float len = std::sqrt(lenSq);
            q = QuatFromAxisAngle(WithW(rotvec * (1.0f / len), 0.0f), len);
        }
        const SVec4 dpos = pso->GetOffsetWorld(q);
        pso->m_pos = WithW(pso->m_pos - vel * (0.5f * dt) + dpos, pso->m_pos.w);
        pso->m_rot = QuatNormalize(QuatMultiply(q, pso->m_rot));
        pso->SetLinearVelocity(g_vecZero);
        pso->SetAngularVelocity(g_vecZero);
        pso->OnTransformChanged();
    }
    for (CPhysSet *pset = m_psetFirst; pset; pset = pset->m_psetNext) {
        pset->m_stampPrevious = pset->m_stampCurrent;
        if (SPhysSubtree *psubtree = pset->m_psubtree)
            std::memcpy(static_cast<void *>(psubtree->AMatPrevious()), psubtree->AMatCurrent(),
                        sizeof(SXform) * psubtree->cMatrix);
    }
    SetLevel(3);
}

int32_t SPhysRoot::GetMode() const
{
    if (!m_psoOwner)
        return 0;
    return m_psoOwner->PParentAttached() ? 3 : m_psoOwner->m_physSet.GetCollisionLevel();
}

int32_t SPhysRoot::GetMaterial() const
{
    const SPhysSetData *pdef = m_psoOwner ? m_psoOwner->m_physSet.m_pdef : nullptr;
    return pdef ? pdef->iMaterial : s_iMaterialDefault;
}

SPhysRoot *SPhysRoot::PFindRep()
{
    SPhysRoot *prep = this;
    while (prep->m_prootIsland && prep->m_prootIsland != prep)
        prep = prep->m_prootIsland;
    for (SPhysRoot *proot = this; proot != prep;) {
        SPhysRoot *prootNext = proot->m_prootIsland;
        proot->m_prootIsland = prep;
        proot = prootNext;
    }
    return prep;
}

SPhysRoot *SPhysRoot::PFromShapeSet(const CPhysSet *pset)
{
    CSo *pso = pset->m_psoOwner;
    if (!pso || !pso->FAdded())
        return nullptr;
    return &PSoTop(pso)->m_physRoot;
}
