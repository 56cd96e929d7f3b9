#include "ne/damage/damageinfo.h"

#include "ne/character/step.h"
#include "ne/core/slotheap.h"
#include "ne/damage/damagearbiter.h"
#include "ne/damage/damagequeue.h"
#include "ne/damage/damagerec.h"
#include "ne/damage/slotheaps.h"
#include "ne/object/so.h"
#include "ne/phys/breakinstance.h"
#include "ne/script/basic.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>
#include <new>

bool SDamageInfo::FHasTagAt88(uint64_t hashTag) const
{
    return std::find(ahashTag.begin(), ahashTag.end(), hashTag) != ahashTag.end();
}

SDamageInfo &SDamageInfo::operator=(const SDamageInfo &other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void SDamageInfo::Init()
{
    Release();
    psoGadget = nullptr;
    m_flags = 0;
    m_dmgts = -1;
    m_state = 0;
    m_pBodyTarget = nullptr;
    m_pBodySource = nullptr;
    m_abilitySource = ~0ull;
    m_abilityDelegate = ~0ull;
    m_fLoggable = 1;
    m_posImpact = m_vImpact = m_normalImpact = m_vThrow = m_wThrow = g_vecZero;
    m_damageHitPoints = m_damageBlockPoints = 0.0f;
}

void SDamageInfo::Release()
{
    ahashTag.clear();
    DropObjectRef(&m_pTarget);
    DropObjectRef(&m_pOwner);
    DropObjectRef(&m_pSource);
    DropObjectRef(&m_pDelegate);
}

void SDamageInfo::Assign(const SDamageInfo &other)
{
    Release();
    ahashTag = other.ahashTag;
    psoGadget = other.psoGadget;
    m_flags = other.m_flags;
    m_dmgts = other.m_dmgts;
    m_state = other.m_state;
    m_pBodyTarget = other.m_pBodyTarget;
    m_pBodySource = other.m_pBodySource;
    m_abilitySource = other.m_abilitySource;
    m_abilityDelegate = other.m_abilityDelegate;
    m_fLoggable = other.m_fLoggable;
    m_posImpact = other.m_posImpact;
    m_vImpact = other.m_vImpact;
    m_normalImpact = other.m_normalImpact;
    m_vThrow = other.m_vThrow;
    m_wThrow = other.m_wThrow;
    m_damageHitPoints = other.m_damageHitPoints;
    m_damageBlockPoints = other.m_damageBlockPoints;
    TakeObjectRef(&m_pTarget, other.m_pTarget);
    TakeObjectRef(&m_pOwner, other.m_pOwner);
    TakeObjectRef(&m_pSource, other.m_pSource);
    TakeObjectRef(&m_pDelegate, other.m_pDelegate);
}

CLo *SDamageInfo::PTarget() const
{
    return static_cast<CLo *>(m_pTarget);
}

CLo *SDamageInfo::POwner() const
{
    return static_cast<CLo *>(m_pOwner);
}

CLo *SDamageInfo::PSource() const
{
    return static_cast<CLo *>(m_pSource);
}

CLo *SDamageInfo::PDelegate() const
{
    return static_cast<CLo *>(m_pDelegate);
}

void SDamageInfo::TargetSet(CLo *plo, const void *pvBody)
{
    if (m_state != 0 || !plo)
        return;
    DropObjectRef(&m_pTarget);
    TakeObjectRef(&m_pTarget, plo);
    m_pBodyTarget = pvBody;
    m_flags |= FDI_Target;
}

void SDamageInfo::OwnerSet(CLo *plo)
{
    if (m_state > 1 || !plo)
        return;
    DropObjectRef(&m_pOwner);
    TakeObjectRef(&m_pOwner, plo);
    m_flags |= FDI_Owner;
}

void SDamageInfo::SourceSet(CLo *plo, const void *pvBody, uint64_t ability)
{
    // Abilities belong to gadgets, whose ability tables are not built: only "none" is taken.
    if (m_state > 1 || !plo || ability != ~0ull)
        return;
    DropObjectRef(&m_pSource);
    TakeObjectRef(&m_pSource, plo);
    m_pBodySource = pvBody;
    m_abilitySource = ability;
    m_flags |= FDI_Source;
}

void SDamageInfo::DelegateSet(CLo *plo, uint64_t ability)
{
    // As for the source: only "no ability" until gadget ability tables exist.
    if (m_state > 1 || !plo || ability != ~0ull)
        return;
    DropObjectRef(&m_pDelegate);
    TakeObjectRef(&m_pDelegate, plo);
    m_abilityDelegate = ability;
    m_flags |= FDI_Delegate;
}

void SDamageInfo::LoggableSet(uint8_t fLoggable)
{
    if (m_state == 0)
        m_fLoggable = fLoggable;
}

void SDamageInfo::ImpactSet(const SVec4 &pos, const SVec4 &vel, const SVec4 &normal)
{
    if (m_state != 0 || !(std::fabs(LengthSq(normal) - 1.0f) < 1e-4f))
        return;
    m_posImpact = pos;
    m_vImpact = vel;
    m_normalImpact = normal;
    m_flags |= FDI_Impact;
}

void SDamageInfo::ThrowSet(const SVec4 &vel, const SVec4 &angvel)
{
    if (m_state != 0)
        return;
    m_vThrow = vel;
    m_wThrow = angvel;
    m_flags |= FDI_Throw;
}

void SDamageInfo::DamageHitPointsSet(float value)
{
    if (m_state > 1 || (m_flags & FDI_HealHitPoints))
        return;
    m_damageHitPoints = value;
    m_flags |= FDI_DamageHitPoints;
}

void SDamageInfo::DamageBlockPointsSet(float value)
{
    if (m_state > 1 || (m_flags & FDI_HealBlockPoints))
        return;
    m_damageBlockPoints = value;
    m_flags |= FDI_DamageBlockPoints;
}

void SDamageInfo::TagsSet(const std::vector<uint64_t> &ahash)
{
    if (m_state > 1 || ahash.empty())
        return;
    const CDamageArbiter *parbiter = CDamageArbiter::P();
    if (parbiter && !parbiter->FTagsSupported(ahash))
        return;
    ahashTag = ahash;
    m_flags |= FDI_Tags;
}

void SDamageInfo::Submit(bool fImmediate) const
{
    if (m_state != 0)
        return;
    CDamageQueue &queue = g_worldmgr.m_damagequeue;
    if (m_dmgts != -1 && queue.FHit(PTarget(), m_dmgts))
        return;
    CDamageRec *prec = CDamageRec::PAlloc(*this);
    if (!prec)
        return;
    queue.RecordAdd(fImmediate, prec);
    prec->Release();
}

void CDamageRec::Trigger(bool fImmediate)
{
    if (m_info.m_state != 0)
        return;
    g_worldmgr.m_damagequeue.RecordAddUnlessHit(fImmediate, this);
}

CDamageRec *CDamageRec::PAlloc(const SDamageInfo &info)
{
    static_assert(sizeof(CDamageRec) <= 288 && alignof(CDamageRec) <= 16);
    void *pv = g_slotheapDamageRec.PvAlloc();
    if (!pv)
        return nullptr;
    auto *prec = new (pv) CDamageRec;
    prec->m_info = info;
    prec->m_cRef = 1;
    return prec;
}

void CDamageRec::Release()
{
    if (--m_cRef > 0)
        return;
    this->~CDamageRec();
    g_slotheapDamageRec.Free(this);
}

bool CDamageResult::FHasTag(uint64_t hashTag) const
{
    return std::find(ahashTag.begin(), ahashTag.end(), hashTag) != ahashTag.end();
}

namespace {

int32_t s_idResultLast = 0; // the result ids handed out so far

} // namespace

CDamageResult::CDamageResult(CLo *ploVictim) : id(++s_idResultLast)
{
    TakeObjectRef(&m_pVictim, ploVictim);
}

CDamageResult::~CDamageResult()
{
    DropObjectRef(&m_pVictim);
    DropObjectRef(&m_pInstigator);
}

CDamageResult::CDamageResult(const SDamageInfo &infoFrom) : CDamageResult(infoFrom.PTarget())
{
    TakeDescription(infoFrom);
}

void CDamageResult::TakeDescription(const SDamageInfo &infoFrom)
{
    info = infoFrom;
    ahashTag = infoFrom.ahashTag;
    ploSource = infoFrom.PSource();
    SetInstigator(infoFrom.POwner());
    if (infoFrom.m_flags & FDI_Impact)
        grf |= kfDamageResultImpact;
    if (!infoFrom.m_fLoggable)
        grf |= kfDamageResultNotLoggable;
}

CDamageResult *CDamageResult::PNew(const SDamageInfo &infoFrom)
{
    CDamageResult *presult = PNew(infoFrom.PTarget());
    if (presult)
        presult->TakeDescription(infoFrom);
    return presult;
}

CDamageResult *CDamageResult::PNew(CLo *ploVictim)
{
    static_assert(sizeof(CDamageResult) <= 528 && alignof(CDamageResult) <= 16);
    void *pv = g_slotheapDamageResult.PvAlloc();
    if (!pv)
        return nullptr;
    auto *presult = new (pv) CDamageResult(ploVictim);
    presult->m_fPooled = true;
    presult->cRef = 1;
    return presult;
}

void CDamageResult::Release()
{
    if (--cRef > 0 || !m_fPooled)
        return;
    this->~CDamageResult();
    g_slotheapDamageResult.Free(this);
}

CLo *CDamageResult::PVictim() const
{
    return static_cast<CLo *>(m_pVictim);
}

CLo *CDamageResult::PInstigator() const
{
    return static_cast<CLo *>(m_pInstigator);
}

void CDamageResult::SetInstigator(CLo *plo)
{
    DropObjectRef(&m_pInstigator);
    TakeObjectRef(&m_pInstigator, plo);
}

namespace {

bool FIsCharacter(const CLo *plo)
{
    if (!plo)
        return false;
    const int32_t cid = plo->ClassId();
    return cid >= kcidStep && cid <= kcidStepLast;
}

} // namespace

void CDamageResult::AdjustHitPointsSet(float x)
{
    if ((FOpen() || state == 1) && FIsCharacter(PVictim())) {
        flHealthDamage = x;
        grf |= kfDamageResultAdjustHitPoints;
    }
}

void CDamageResult::AdjustBlockPointsSet(float x)
{
    if ((FOpen() || state == 1) && FIsCharacter(PVictim())) {
        flBlockDamage = x;
        grf |= kfDamageResultAdjustBlockPoints;
    }
}

void CDamageResult::ThrowSet(const SVec4 &v, const SVec4 &w)
{
    if (!FOpen())
        return;
    velSource = v;
    angvelSource = w;
    grf |= kfDamageResultVelocities;
}

void CDamageResult::SetBreakList(CDamageResult *presult, int iList, uint32_t grfList,
                                 const std::vector<int32_t> &aiPart, uint8_t fSilent, uint64_t hashState)
{
    if (!presult || !presult->FOpen())
        return;
    CLo *ploVictim = presult->PVictim();
    if (!FIsSo(ploVictim) || !static_cast<CSo *>(ploVictim)->m_pBreakInstance)
        return;
    SDamageBreakList &list = presult->abreaklist[iList];
    list.aiPart = aiPart;
    list.fSilent = fSilent;
    list.hashState = hashState;
    presult->grf |= grfList;
}

void CDamageResult::BreakPartsSet(CDamageResult *presult, const std::vector<int32_t> &aiPart, uint8_t fSilent)
{
    SetBreakList(presult, 0, kfDamageResultBreak1, aiPart, fSilent, ~0ull);
}

void CDamageResult::BreakPartsSecondarySet(CDamageResult *presult, const std::vector<int32_t> &aiPart,
                                           uint8_t fSilent)
{
    SetBreakList(presult, 1, kfDamageResultBreak2, aiPart, fSilent, ~0ull);
}

void CDamageResult::BreakPartsToStateSet(CDamageResult *presult, const std::vector<int32_t> &aiPart,
                                         uint64_t hashState, uint8_t fSilent)
{
    SetBreakList(presult, 2, kfDamageResultBreakToState, aiPart, fSilent, hashState);
}

void CDamageResult::Dispatch(CDamageResult *presult)
{
    if (!presult || !(presult->grf & kgrfDamageResultToApply))
        return;
    // Held across the application: the victim's reaction may drop the caller's reference.
    presult->AddRef();
    presult->state = 3; // applied: every setter is closed
    CLo *ploVictim = presult->PVictim();
    if (FIsSo(ploVictim))
        static_cast<CSo *>(ploVictim)->ApplyDamage(presult);
    presult->Release();
}
