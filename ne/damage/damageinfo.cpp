#include "ne/damage/damageinfo.h"

#include "ne/damage/slotheaps.h"
#include "ne/core/slotheap.h"
#include "ne/object/so.h"
#include "ne/phys/breakinstance.h"
#include "ne/script/basic.h"

#include <algorithm>
#include <new>

bool SDamageInfo::FHasTagAt88(uint64_t hashTag) const
{
    return std::find(ahashTag.begin(), ahashTag.end(), hashTag) != ahashTag.end();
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

void CDamageResult::SetBreakList(CDamageResult *presult, int iList, uint32_t grfList,
                                 const std::vector<int32_t> &aiPart, uint8_t fSilent, uint64_t hashState)
{
    if (!presult || (presult->state != 0 && presult->state != -1))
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
    if (!presult)
        return;
    // Held across the application: the victim's reaction may drop the caller's reference.
    presult->AddRef();
    CLo *ploVictim = presult->PVictim();
    if (FIsSo(ploVictim))
        static_cast<CSo *>(ploVictim)->ApplyDamage(presult);
    presult->state = 2;
    presult->Release();
}
