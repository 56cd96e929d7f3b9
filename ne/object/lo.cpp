#include "ne/object/lo.h"

#include "ne/object/lodata.h"
#include "ne/object/lolist.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/object/so.h"
#include "ne/render/graphicsquality.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/spliceenv.h"
#include "ne/world/worldmgr.h"

int32_t g_worldState = 0;

bool FWorldStateRemoves(int32_t s)
{
    if (s == -1)
        return false;
    return s == 0 ? g_worldState == 1 : g_worldState != s;
}

namespace {

void FireObjectSignal(CLo *plo, int32_t signalNumber)
{
    constexpr int32_t kClassCodeObject = 2;
    CSignalArgs args;
    args.AppendObject(plo, kClassCodeObject);
    FireSignal(&g_signalhub, signalNumber, &args);
    args.Clear();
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
        PRunSpliceCallback(this, EVID_RemovekOnTaskRangeComplete, 1, apvArg, &answer);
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
    constexpr int kStateFinishedFirst = 2;
    constexpr int kStateFinishedLast = 7;
    const CLo *ploRoot = PRoot() ? PRoot() : this;
    if (ploRoot->m_iFirstTask == -1)
        return -1;
    const CTaskGraphMgr *pmgr = PTaskGraphMgr();
    if (pmgr->TaskStateOfSlot(ploRoot->m_iFirstTask) == 0)
        return 0;
    const int stateLast = ploRoot->m_iLastTask != -1 ? pmgr->TaskStateOfSlot(ploRoot->m_iLastTask) : -1;
    return stateLast >= kStateFinishedFirst && stateLast <= kStateFinishedLast ? 2 : 1;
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
    const int quality = g_graphicsquality.m_level;
    constexpr int kQualityShift = 2; // from this level the second bit decides
    if (m_bFlags & kfLoDetailLocked)
        return;
    if (quality >= kQualityShift)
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
