#include "ne/damage/damageinfo.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/object/so.h"
#include "ne/phys/breakinstance.h"
#include "ne/phys/breaksnapcomp.h"
#include "ne/phys/breaktable.h"
#include "ne/script/basic.h"

#include <algorithm>

// Break events: breaks asked for from outside go through the damage system as results that
// carry the parts to break, so that they are ordered and hooked together with damage.

namespace {

enum breaklistk
{
    BREAKLISTK_Primary,
    BREAKLISTK_Secondary,
};

void SubmitBreakEvent(CSo *pso, uint64_t hashPart, const uint64_t *ahashKey, int32_t chashKey, uint8_t fSilent,
                      breaklistk breaklistk)
{
    if (!pso->m_pBreakInstance)
        return;
    std::vector<int32_t> aiPart;
    SBreakTable::CollectParts(pso->m_pBreakInstance->m_pdef, hashPart, &aiPart);
    if (aiPart.empty())
        return;
    CDamageResult *presult = CDamageResult::PNew(pso);
    if (!presult)
        return;
    presult->ahashKey.assign(ahashKey, ahashKey + std::max(chashKey, 0));
    if (breaklistk == BREAKLISTK_Primary)
        CDamageResult::BreakPartsSet(presult, aiPart, fSilent);
    else
        CDamageResult::BreakPartsSecondarySet(presult, aiPart, fSilent);
    CDamageResult::Dispatch(presult);
    presult->Release();
}

} // namespace

void CSo::TriggerBreakEvent(uint64_t hashPart, const uint64_t *ahashKey, int32_t chashKey, uint8_t fSilent)
{
    SubmitBreakEvent(this, hashPart, ahashKey, chashKey, fSilent, BREAKLISTK_Primary);
}

void CSo::TriggerBreakEventSecondary(uint64_t hashPart, const uint64_t *ahashKey, int32_t chashKey, uint8_t fSilent)
{
    SubmitBreakEvent(this, hashPart, ahashKey, chashKey, fSilent, BREAKLISTK_Secondary);
}

void CSo::BreakToNamedState(uint64_t hashPart, uint64_t hashState, uint8_t fSilent)
{
    if (hashState == ~0ull || !m_pBreakInstance)
        return;
    std::vector<int32_t> aiPart;
    SBreakTable::CollectParts(m_pBreakInstance->m_pdef, hashPart, &aiPart);
    if (aiPart.empty())
        return;
    CDamageResult *presult = CDamageResult::PNew(this);
    if (!presult)
        return;
    CDamageResult::BreakPartsToStateSet(presult, aiPart, hashState, fSilent);
    CDamageResult::Dispatch(presult);
    presult->Release();
}

void CSo::CancelSequence(uint64_t hashPart)
{
    if (hashPart == ~0ull || !m_pBreakInstance)
        return;
    if (SBreakPartEntry *pentry = m_pBreakInstance->PEntry(m_pBreakInstance->m_pdef->IPartFind(hashPart)))
        pentry->m_fLocked = 1;
}

void CSo::MapSequenceToTask(const uint64_t *ahashPart, int32_t chashPart, uint64_t a, uint64_t b, uint64_t c,
                            uint64_t d)
{
    if (!m_pBreakInstance)
        return;
    constexpr int32_t kchashMax = 5;
    uint64_t ahash[kchashMax];
    int32_t chash = 0;
    for (int32_t i = 0; i < std::min(chashPart, kchashMax); ++i) {
        if (ahashPart[i] != ~0ull)
            ahash[chash++] = ahashPart[i];
    }
    if (chash > 0)
        g_taskgraphmgr.MapBreakSequence(ahash, chash, this, a, b, c, d);
}

void CSo::SetBreakableDamageOwner(CLo *ploOwner)
{
    if (!m_pBreakInstance || m_pBreakInstance->m_pDamageOwner == ploOwner)
        return;
    DropObjectRef(&m_pBreakInstance->m_pDamageOwner);
    TakeObjectRef(&m_pBreakInstance->m_pDamageOwner, ploOwner);
    if (CBreakSnapshotComp *pcomp = PBreakSnapshotCompOwned(this))
        pcomp->SetDamageOwner(ploOwner);
}

CLo *CSo::PBreakableDamageOwner() const
{
    return m_pBreakInstance ? static_cast<CLo *>(m_pBreakInstance->m_pDamageOwner) : nullptr;
}

void CSo::ApplyDamageFlags(CDamageResult *presult)
{
    if (presult->grf & kgrfDamageResultRemove) {
        RequestRemove();
        return;
    }
    if ((presult->grf & kfDamageResultVelocities) && !m_pParent && m_physSet.m_level == 2) {
        SetLinearVelocity(presult->velSource);
        SetAngularVelocity(presult->angvelSource);
    }
    constexpr uint32_t agrfList[3] = {kfDamageResultBreak1, kfDamageResultBreak2, kfDamageResultBreakToState};
    for (int iList = 0; iList < 3; ++iList) {
        if (!(presult->grf & agrfList[iList]))
            continue;
        const SDamageBreakList &list = presult->abreaklist[iList];
        SetBreakableDamageOwner(presult->PInstigator());
        SBreakContext ctx;
        PushBreakContext(&ctx, list.fSilent, nullptr, nullptr);
        // A copy: the lists belong to the result, which the breaks may hand on.
        const std::vector<int32_t> aiPart = list.aiPart;
        for (int32_t iPart : aiPart) {
            if (iList == 2)
                BreakPartToNamedState(iPart, list.hashState);
            else
                AdvanceBreakPart(iPart, presult->ahashKey.data(), int32_t(presult->ahashKey.size()));
        }
        SBreakContext::Pop(&ctx);
    }
}
