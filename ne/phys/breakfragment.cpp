#include "ne/phys/breakfragment.h"

#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/core/random.h"
#include "ne/environ/particlesystemnew.h"
#include "ne/math/scalar.h"
#include "ne/object/sodata.h"
#include "ne/phys/breaktimer.h"
#include "ne/phys/physset.h"
#include "ne/phys/physshape.h"
#include "ne/reflect/classfactory.h"
#include "ne/render/globset.h"
#include "ne/script/basic.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawner.h"
#include "ne/world/spawnrequest.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>
#include <limits>

QM_DEFINE_OBJECT_FACTORY(CBreakableFragment)
QM_DEFINE_OBJECT_FACTORY(CDismemberFragment)

CFragmentList g_fraglist;

namespace {

constexpr int32_t kclkGame = 0;
constexpr uint32_t kgrfqEffectSite = 0x200008;
constexpr int32_t kcidProxySite = 221;
constexpr uint32_t kgrfDetachFragment = kfAttachKeepPos | kfAttachKeepRot | kfAttachKeepScale;
constexpr uint32_t kgrfAttachEffect = kfAttachKeepPos | kfAttachKeepRot;
constexpr float kflLaunchScale = 200.0f;
constexpr float kflSpin = 2.0f;
// Fade start: bigger fragments linger up to three seconds.
constexpr SRemap kremapFadeDelay = {100.0f, 1000.0f, 0.0f, 3.0f};
// Allowed view distance by age: 20000 until one second, falling to 10000 at four.
constexpr SRemap kremapCullDistance = {1.0f, 4.0f, 20000.0f, 10000.0f};
// The view sphere's radius by body material.
constexpr float kaflCullRadius[8] = {1000, 2000, 2000, 3000, 5000, 5000, 5000, 5000};

float TickNowGame()
{
    return float(g_frameclock.m_aclk[kclkGame].m_tick);
}

bool FIsCharacterClass(int32_t cid)
{
    return cid >= 14 && cid <= 17;
}

CSo *PSoSpawnFromSpec(CSo *psoBreakable, const SFragmentSpec &spec)
{
    CProxyFile *pproxyOwner = FIsProxyFile(psoBreakable->m_pspawnOwner)
                                  ? static_cast<CProxyFile *>(psoBreakable->m_pspawnOwner)
                                  : nullptr;
    CLo *plo = nullptr;
    if (spec.m_pspawnset) {
        SXform xf;
        spec.m_xf.ToXform(&xf);
        CSpawnSet *pset = PSpawnFromSpawnSet(static_cast<const SSpawnSetDef *>(spec.m_pspawnset), 0, 0, 0,
                                             nullptr, nullptr, psoBreakable, pproxyOwner, nullptr, spec.m_nExtra,
                                             &xf, nullptr);
        plo = pset ? PObjectOfSetOfClass(nullptr, kcidSo, pset) : nullptr;
    } else if (spec.m_ppdef && *spec.m_ppdef) {
        auto *pdata = static_cast<SLoData *>(const_cast<void *>(*spec.m_ppdef));
        if (!FClassIdIsA(pdata->m_cid, kcidSoData))
            return nullptr;
        SPlacement placement;
        std::copy(spec.m_xf.m_aflPos, spec.m_xf.m_aflPos + 3, placement.m_aPos);
        std::copy(spec.m_xf.m_aflRot, spec.m_xf.m_aflRot + 4, placement.m_aRot);
        std::copy(spec.m_xf.m_aflScale, spec.m_xf.m_aflScale + 3, placement.m_aScale);
        placement.m_iNetSpawn = int16_t(uint16_t(spec.m_nExtra));
        SSpawnArgs args;
        args.m_pplacement = &placement;
        args.m_fOwned = psoBreakable->m_pspawnOwner != nullptr;
        plo = PLoSpawnComplete(pdata, psoBreakable->m_pspawnOwner, nullptr, &args);
    }
    if (plo && !FIsSo(plo)) {
        CLo::Destroy(plo);
        return nullptr;
    }
    return static_cast<CSo *>(plo);
}

} // namespace

CSo *CSo::PSpawnBreakFragment(const SFragmentSpec *pspec, const SVec4 &posOrigin, float flLinearScale,
                              float flAngularScale)
{
    if (!pspec)
        return nullptr;
    CSo *pso = PSoSpawnFromSpec(this, *pspec);
    if (!pso)
        return nullptr;

    const SVec4 velInherited = pso->GetVelCenterWorld();
    const SVec4 angvelInherited = pso->GetAngVelWorld();
    pso->ReparentInPlace(nullptr, kgrfDetachFragment);
    pso->m_physSet.SetCollisionLevel(2);

    SVec4 dir = WithW(pso->GetPosWorld() - posOrigin, 0);
    const float flLenSq = LengthSq(dir);
    dir = flLenSq > g_flNormalizeMinSq ? dir * (1.0f / std::sqrt(flLenSq)) : SVec4{1, 0, 0, 0};
    const float flSpeed = flLinearScale * pspec->m_flSpeed * kflLaunchScale;
    // Drawn in the order z, y, x.
    const float z = RandFloatRange(-kflSpin, kflSpin);
    const float y = RandFloatRange(-kflSpin, kflSpin);
    const float x = RandFloatRange(-kflSpin, kflSpin);
    pso->SetLinearVelocity(velInherited + dir * flSpeed);
    pso->SetAngularVelocity(angvelInherited + SVec4{x, y, z, 0} * flAngularScale);

    if (pspec->m_dtLife > 0 && pso->ClassId() >= kcidBreakableFragment && pso->ClassId() <= kcidDismemberFragment)
        static_cast<CBreakableFragment *>(pso)->m_tickExpiry = TickBreakDue(pspec->m_dtLife);

    if (pspec->m_hashEffectSite != ~0ull) {
        CLo *ploSite = g_worldmgr.PFindObjectByName(kgrfqEffectSite, pspec->m_hashEffectSite, this, nullptr);
        if (ploSite && FClassIdIsA(ploSite->ClassId(), kcidProxySite)) {
            if (CLo *ploEffect = PObjectOfClassOrSub(ploSite, kcidParticleSystemNew, 0)) {
                ploEffect->ReparentInPlace(pso, kgrfAttachEffect);
                if (CXo *pxoEffect = PXo(ploEffect))
                    pxoEffect->SetPosLocal(g_vecZero);
            }
        }
    }
    return pso;
}

// The live-fragment list and its walks.

CFragmentListIter::CFragmentListIter(bool fForward)
{
    g_fraglist.m_curchain.Push(&m_cur, fForward ? &g_fraglist.m_pHead : &g_fraglist.m_pTail, !fForward);
}

CFragmentListIter::~CFragmentListIter()
{
    g_fraglist.m_curchain.Pop(&m_cur);
}

CBreakableFragment *CFragmentListIter::PNext()
{
    CBreakableFragment *pfrag = PCursorNext<CBreakableFragment>(m_cur);
    if (pfrag)
        m_cur.pvWord = m_cur.fBackward ? &pfrag->m_pPrev : &pfrag->m_pNext;
    return pfrag;
}

void CFragmentList::Append(CBreakableFragment *pfrag)
{
    pfrag->m_pPrev = m_pTail;
    pfrag->m_pNext = nullptr;
    (m_pTail ? m_pTail->m_pNext : m_pHead) = pfrag;
    m_pTail = pfrag;
}

void CFragmentList::Unlink(CFragmentList *plist, CBreakableFragment *pfrag)
{
    CBreakableFragment **ppLinkBefore = pfrag->m_pPrev ? &pfrag->m_pPrev->m_pNext : &plist->m_pHead;
    CBreakableFragment **ppLinkAfter = pfrag->m_pNext ? &pfrag->m_pNext->m_pPrev : &plist->m_pTail;
    plist->m_curchain.OnUnlink(&pfrag->m_pNext, ppLinkBefore, &pfrag->m_pPrev, ppLinkAfter);
    *ppLinkBefore = pfrag->m_pNext;
    *ppLinkAfter = pfrag->m_pPrev;
    pfrag->m_pNext = nullptr;
    pfrag->m_pPrev = nullptr;
}

void ResetFragmentCullDistance()
{
    g_fraglist.m_distKeptPrev = g_fraglist.m_distKeptThis;
    g_fraglist.m_distKeptThis = 0;
}

void DestroyAllBreakableFragments()
{
    CFragmentListIter iter(true);
    while (CBreakableFragment *pfrag = iter.PNext())
        CLo::Destroy(pfrag);
}

// The fragment.

CBasic *CBreakableFragment::CCullUpdater::POwner()
{
    return m_pfrag;
}

CBreakableFragment::CBreakableFragment()
{
    m_physSet.m_filterContact = {[](void *pv, const SPhysShape *pshape) { return FAcceptContact(pv, pshape); },
                                 this};
}

CBreakableFragment::~CBreakableFragment()
{
    DropObjectRef(&m_pBreakable);
    m_updater.ReleaseSlot();
    if (m_fListed) {
        CFragmentList::Unlink(&g_fraglist, this);
        m_fListed = false;
        --g_fraglist.m_cLive;
    }
}

void CBreakableFragment::InitFromDefinition(const SSpawnArgs *pargs)
{
    CSo::InitFromDefinition(pargs);
    m_soFlags |= kfSoAddedByBreak;
}

void CBreakableFragment::RefreshWorldState()
{
    CSo::RefreshWorldState();
    if (m_fListed)
        return;
    g_fraglist.Append(this);
    m_fListed = true;
    m_updater.Register();
    const float flDiagonal = m_pModelInstance ? m_pModelInstance->m_distPoseDiagonal : 0.0f;
    m_tickFadeStart = TickBreakDue(RemapClamped(kremapFadeDelay, flDiagonal));
    ++g_fraglist.m_cLive;
}

void CBreakableFragment::Despawn()
{
    if (m_fListed) {
        CFragmentList::Unlink(&g_fraglist, this);
        m_fListed = false;
        --g_fraglist.m_cLive;
    }
    m_updater.ReleaseSlot();
    CSo::Despawn();
}

bool CBreakableFragment::FAcceptContact(void *pvFragment, const SPhysShape *pshapeOther)
{
    const auto *pfrag = static_cast<const CBreakableFragment *>(pvFragment);
    const CSo *psoOther = pshapeOther && pshapeOther->pset ? pshapeOther->pset->m_psoOwner : nullptr;
    if (!psoOther)
        return true;
    const int32_t cid = psoOther->ClassId();
    if (cid == kcidBreakableFragment || cid == kcidDismemberFragment)
        return false;
    return !(pfrag->m_fIgnoreCharacters && FIsCharacterClass(cid));
}

void CBreakableFragment::UpdateCull()
{
    const int32_t tickNow = g_frameclock.m_aclk[kclkGame].m_tick;
    bool fKeep = tickNow <= m_tickExpiry && !m_fDiscard;
    float dist = 0;
    if (fKeep) {
        // Without a view there is nothing to measure from: only the lifetime tests apply.
        if (const CView *pview = g_worldmgr.PCurrentView()) {
            const SVec4 pos = GetPosWorld();
            dist = std::sqrt(LengthSq(WithW(pos - pview->GetPos(), 0)));
            const float age = (TickNowGame() - float(m_tickFadeStart)) / 1440.0f;
            fKeep = dist <= RemapClamped(kremapCullDistance, age) &&
                    (g_fraglist.m_cLive <= kcFragmentCrowd || dist < g_fraglist.m_distKeptPrev) &&
                    pview->FSphereInFrustum(pos, kaflCullRadius[m_physSet.IBodyMaterial()], CView::PLANESK_Sides);
        }
    }
    if (!fKeep) {
        CLo::Destroy(this);
        return;
    }
    g_fraglist.m_distKeptThis = std::max(g_fraglist.m_distKeptThis, dist);
}
