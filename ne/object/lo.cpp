#include "ne/object/lo.h"

#include "ne/damage/damagerec.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/taskthunk.h"
#include "ne/object/lodata.h"
#include "ne/object/lolist.h"
#include "ne/object/so.h"
#include "ne/render/graphicssettings.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicecallback.h"
#include "ne/script/splicelist.h"
#include "ne/script/spliceenv.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"

bool FWorldStateRemoves(int32_t s)
{
    return g_worldmgr.FIsRemovedByWorldState(s);
}

namespace {

void FireObjectSignal(CLo *plo, int32_t signalNumber)
{
    CSignalArgs args;
    args.AppendObject(plo, kcidBasic);
    FireSignal(&g_signalhub, signalNumber, &args);
    args.Release();
}

bool FChainAddable(const CLo *plo)
{
    for (; plo; plo = plo->m_pParent) {
        if (plo->m_bFlags & (kfLoRemoved | kfLoHeld))
            return false;
    }
    return true;
}

} // namespace

CLo::~CLo()
{
    m_aryprop.clear();
    ReleaseSpliceEnvList(this);
}

void CLo::ReleaseScriptInstance()
{
    ReleaseSpliceEnvList(this);
}

uint64_t CLo::NameId() const
{
    return m_pdata ? m_pdata->m_nameid : ~0ull;
}

void CLo::Trigger()
{
    FireObjectSignal(this, kSignalTrigger);
    PRunSpliceCallback(this, EVID_OnTrigger);
}

void CLo::Untrigger()
{
    FireObjectSignal(this, kSignalUntrigger);
    PRunSpliceCallback(this, EVID_OnUntrigger);
}

void CLo::OnAdd()
{
    PRunSpliceCallback(this, EVID_OnAdd);
}

void CLo::OnRemove()
{
    PRunSpliceCallback(this, EVID_OnRemove);
}

bool CLo::FIsAddable() const
{
    return FChainAddable(this);
}

void CLo::RefreshAdded()
{
    const bool fAdded = FChainAddable(this);
    if (fAdded == FAdded())
        return;
    if (fAdded) {
        m_bFlags |= kfLoAdded;
        OnAdd();
    } else {
        m_bFlags &= ~kfLoAdded;
        OnRemove();
    }
}

void CLo::RequestAdd()
{
    if (!FRemoved() || (m_bFlags & kfLoDetailLocked))
        return;
    m_bFlags &= ~kfLoRemoved;
    if (FHeld() || (m_pParent && !FChainAddable(m_pParent)))
        return;
    RefreshAdded();
}

void CLo::RequestRemove()
{
    if (FRemoved())
        return;
    m_bFlags |= kfLoRemoved;
    if (!FHeld() && FAdded())
        RefreshAdded();
}

void CLo::SetRemoved(bool fRemoved)
{
    if (fRemoved)
        RequestRemove();
    else
        RequestAdd();
}

void CLo::ClearHeld()
{
    if (!FHeld())
        return;
    m_bFlags &= ~kfLoHeld;
    RefreshAdded();
}

void CLo::ApplyStateChange(int kind, int arg)
{
    switch (kind) {
    case 0:
        RequestRemove();
        break;
    case 1:
        if (!m_pdata || !FWorldStateRemoves(m_pdata->m_bWorldState))
            RequestAdd();
        break;
    case 2: {
        int answer = AnswerStateChange(uint8_t(arg));
        const void *apvArg[] = {&arg};
        PRunSpliceCallback(this, EVID_RemovekOnTaskRangeComplete, 2, apvArg, &answer);
        if (answer == 0)
            RequestRemove();
        break;
    }
    default:
        break;
    }
}

int CLo::GetTaskSpanState() const
{
    const CLo *ploRoot = PRoot() ? PRoot() : this;
    if (ploRoot->m_iFirstTask == -1)
        return -1;
    const CTaskGraphMgr *pmgr = PTaskGraphMgr();
    if (pmgr->RunStateByIndex(ploRoot->m_iFirstTask) == TGTS_Unavailable)
        return 0;
    const int stateLast = ploRoot->m_iLastTask != -1 ? pmgr->RunStateByIndex(ploRoot->m_iLastTask) : -1;
    return stateLast == TGTS_Complete ? 2 : 1;
}

void CLo::RefreshRemovedByWorldState()
{
    if (!m_pdata || m_pdata->m_bWorldState == -1)
        return;
    const bool fRemoved =
        FWorldStateRemoves(m_pdata->m_bWorldState) || (m_iFirstTask != -1 && GetTaskSpanState() != 1);
    SetRemoved(fRemoved);
}

void CLo::SetDetailHidden(int grfMask)
{
    const int tier = g_graphicssettings.m_platformTier;
    constexpr int kTierShift = 2; // from this tier the second bit decides
    if (m_bFlags & kfLoDetailLocked)
        return;
    if (tier >= kTierShift)
        grfMask >>= 1;
    if (grfMask & 1) {
        m_bFlags &= ~kfLoDetailLocked;
        SetRemoved(false);
    } else {
        // Removed first: the lock then keeps it removed.
        SetRemoved(true);
        m_bFlags |= kfLoDetailLocked;
    }
}

CLo *CLo::PRoot() const
{
    if (!m_pParent)
        return nullptr;
    CLo *plo = m_pParent;
    while (plo->m_pParent)
        plo = plo->m_pParent;
    return plo;
}

bool CLo::FIsSelfOrAncestor(const CLo *plo, const CLo *ploAncestor)
{
    // The attachment chain itself; derived classes redirect only the virtual query.
    for (; plo; plo = plo->m_pParent) {
        if (plo == ploAncestor)
            return true;
    }
    return false;
}

bool CLo::FIsSelfOrAncestorVirtual(const CLo *plo, const CLo *ploAncestor)
{
    for (; plo; plo = plo->PParent()) {
        if (plo == ploAncestor)
            return true;
    }
    return false;
}

CLo *CLo::PFindAncestorOfClass(int32_t cid)
{
    for (CLo *plo = this; plo; plo = plo->PParent()) {
        if (FClassIdIsA(plo->ClassId(), cid))
            return plo;
    }
    return nullptr;
}

CLo *CLo::PFindAncestorOfClassDirect(int32_t cid)
{
    for (CLo *plo = this; plo; plo = plo->m_pParent) {
        if (FClassIdIsA(plo->ClassId(), cid))
            return plo;
    }
    return nullptr;
}

namespace {

// The id an owner contributes to the paths of its objects.
uint64_t PathIdOf(const CSpawnable *pspawn)
{
    if (FIsProxyFile(pspawn))
        return static_cast<const CProxyFile *>(pspawn)->m_nameid;
    return pspawn->m_pdata ? pspawn->m_pdata->m_nameid : ~0ull;
}

// True when the owner is a node represented by plo, its first object.
bool FOwnerStandsFor(const CSpawnable *pspawnOwner, const CLo *plo)
{
    return FIsTransparentOwner(pspawnOwner) &&
           PGroupFirstChild(static_cast<const CProxyFile *>(pspawnOwner)) == plo;
}

} // namespace

void CLo::GetPath(CAry<uint64_t> *paryid) const
{
    const int iFirst = paryid->C();
    if (!FOwnerStandsFor(m_pspawnOwner, this))
        paryid->Append(NameId());
    for (const CSpawnable *pspawn = m_pspawnOwner; pspawn; pspawn = pspawn->m_pspawnOwner)
        paryid->Append(PathIdOf(pspawn));
    for (int i = iFirst, j = paryid->C() - 1; i < j; ++i, --j) {
        const uint64_t id = (*paryid)[i];
        (*paryid)[i] = (*paryid)[j];
        (*paryid)[j] = id;
    }
}

uint64_t CLo::HashPath() const
{
    CAry<uint64_t> aryid(MEMK_Ary);
    GetPath(&aryid);
    return aryid.HashU64();
}

CSpliceList *CLo::PPathList() const
{
    CAry<uint64_t> aryid(MEMK_Ary);
    GetPath(&aryid);
    return PSpliceListNew(aryid.C(), aryid.begin(), kVarkOid, CSpliceList::kModeOwned);
}

CBasic *CLo::PFirstTask() const
{
    return PTaskGraphMgr()->PTaskObject(m_iFirstTask);
}

CBasic *CLo::PLastTask() const
{
    return PTaskGraphMgr()->PTaskObject(m_iLastTask);
}

const STaskInst *PTaskOfObject(const CLo *plo)
{
    return plo ? PTaskGraphMgr()->PInst(plo->m_iFirstTask) : nullptr;
}

void CLo::SetTaskSpan(int16_t iFirstTask, int16_t iLastTask)
{
    m_iFirstTask = iFirstTask;
    m_iLastTask = iLastTask;
}

void CLo::SetTaskSubscription(const STaskPath &path, bool fSubscribe)
{
    STaskPath pathClean;
    for (int i = 0; i < path.m_c && i < kcTaskPathMax; ++i) {
        if (path.m_ahash[i] != ~0ull)
            pathClean.FAppend(path.m_ahash[i]);
    }
    CTaskGraphMgr *pmgr = PTaskGraphMgr();
    constexpr int kGenerationLive = 2;
    const STaskInst *pinstLive = pmgr->PTaskInstByPath(pathClean, nullptr, kGenerationLive);
    const STaskNode *pnode = pinstLive ? nullptr : pmgr->PTaskNodeByPath(pathClean);
    if (!fSubscribe) {
        if (pinstLive || pnode)
            pmgr->Unsubscribe(pathClean, this);
        return;
    }
    CBasic *pthunk = nullptr;
    TakeObjectRef(&pthunk, PTaskThunkNew(pinstLive, pnode));
    if (!pthunk)
        return;
    const int stateOld = -1;
    const int stateNew = 1;
    const void *apvArg[] = {pthunk, &stateOld, &stateNew};
    PRunSpliceCallback(this, EVID_OnTaskthnkStateChange, 2, apvArg);
    DropObjectRef(&pthunk);
    pmgr->Subscribe(pathClean, this);
}

void CLo::OnAuthorityChanged(int role)
{
    const void *apvArg[] = {&role};
    PRunSpliceCallback(this, EVID_OnAuthorityChanged, 2, apvArg);
}

void CLo::CancelDamageRecord(CDamageRec *, CDamageRec *pdmgrecIncoming)
{
    if (pdmgrecIncoming)
        pdmgrecIncoming->Cancel();
}

void CLo::OnAdjustDamageRecord(CDamageRec *pdmgrec)
{
    const void *apvArg[] = {pdmgrec};
    PRunSpliceCallback(this, EVID_OnAdjustDamageRecord, 2, apvArg);
}

void CLo::OnAdjustDamageResult(CDamageRec *pdmgrec, CDamageResult *presult)
{
    const void *apvArg[] = {pdmgrec, presult};
    PRunSpliceCallback(this, EVID_OnAdjustDamageResult, 2, apvArg);
}

void CLo::OnFinalizeDamageResult(CDamageRec *pdmgrec, CDamageResult *presult)
{
    const void *apvArg[] = {pdmgrec, presult};
    PRunSpliceCallback(this, EVID_OnFinalizeDamageResult, 2, apvArg);
}

void CLo::OnDelegateAdjustDamageRecord(CDamageRec *pdmgrec)
{
    const void *apvArg[] = {pdmgrec};
    PRunSpliceCallback(this, EVID_OnDelegateAdjustDamageRecord, 2, apvArg);
}

void CLo::OnDelegateAdjustDamageResult(CDamageRec *pdmgrec, CDamageResult *presult)
{
    const void *apvArg[] = {pdmgrec, presult};
    PRunSpliceCallback(this, EVID_OnDelegateAdjustDamageResult, 2, apvArg);
}

void CLo::OnDelegateFinalizeDamageResult(CDamageRec *pdmgrec, CDamageResult *presult)
{
    const void *apvArg[] = {pdmgrec, presult};
    PRunSpliceCallback(this, EVID_OnDelegateFinalizeDamageResult, 2, apvArg);
}

void CLo::OnMissionFollowStateChange(int state)
{
    const void *apvArg[] = {&state};
    PRunSpliceCallback(this, EVID_OnMissionFollowStateChange, 2, apvArg);
}
