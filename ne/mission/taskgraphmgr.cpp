#include "ne/mission/taskgraphmgr.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/hashname.h"
#include "ne/core/namedigest.h"
#include "ne/core/slotheap.h"
#include "ne/damage/blackboard.h"
#include "ne/mission/slotheaps.h"
#include "ne/mission/recentmission.h"
#include "ne/mission/taskgraphbind.h"
#include "ne/mission/tasknodetimer.h"
#include "ne/online/netconfig.h"
#include "ne/script/basic.h"

#include <cstdio>
#include <cstring>
#include <new>

CTaskGraphMgr g_taskgraphmgr;

CTaskGraphMgr *PTaskGraphMgr()
{
    return &g_taskgraphmgr;
}

namespace {

constexpr int32_t kSignalTaskTrigger = 176;

template <class T> void InsertPtr(CHashMap *pmp, uint64_t key, const T *p)
{
    pmp->Insert(FoldKey64(key), key, uint64_t(reinterpret_cast<uintptr_t>(p)));
}

} // namespace

CTaskGraphMgr::CTaskGraphMgr()
{
    m_aryevent.m_memk = MEMK_TaskGraph;
    m_aryreq.m_memk = MEMK_TaskGraph;
}

CTaskGraphMgr::~CTaskGraphMgr()
{
    ResetTaskGraph();
}

// --- Per-frame steps whose work comes with later parts of the task graph

void CTaskGraphMgr::CreateMissionPackRequest()
{
    // The pack pager takes no requests yet, so there is no mission pack request to make.
}

void CTaskGraphMgr::FlushCompletionRequests(bool)
{
    // Requests are sent by the co-op layer, which has no transport yet; they stay pending.
}

void CTaskGraphMgr::UpdatePolycutPreload()
{
    // No cut-scene component exists yet to preload for.
}

void CTaskGraphMgr::UpdateMissionPackRequest()
{
    // The pack pager takes no requests yet.
}

void CTaskGraphMgr::EndSimulation()
{
    // Nothing carries past the simulation step until the task objects exist.
}

void CTaskGraphMgr::ReportSaveKind()
{
    // No mission kind forbids saving until the tracked-mission kinds exist.
}

// --- Binding

bool CTaskGraphMgr::OnGraphLinked(const STaskGraphImage *pimage, size_t cbImage)
{
    // Rule references are resolved against the blackboard schema when they are entered into
    // the dependency maps by the bind itself.
    if (!Bind(pimage, cbImage))
        return false;
    constexpr int32_t kKeyKindTaskGraph = 1;
    for (int64_t i = 0; i < pimage->m_cconfig; ++i) {
        const STaskConfigList &list = pimage->m_aconfig[i];
        for (int64_t k = 0; k < list.m_c; ++k)
            PNetConfigManager()->RegisterKey(kKeyKindTaskGraph, list.m_aentry[k].m_pszKey);
    }
    return true;
}

bool CTaskGraphMgr::Bind(const STaskGraphImage *pimage, size_t cbImage)
{
    char szWhy[160];
    if (!FTaskGraphImageValid(pimage, cbImage, szWhy, sizeof(szWhy))) {
        qv::LogChannel("TaskGraph", "Task graph image refused: %s\n", szWhy);
        DropGraph();
        return false;
    }
    // A new graph replaces the old one's arrays; nothing of its live state carries over.
    if (m_pimage)
        DropGraph();

    ++m_cBind;
    ++m_cLoad;
    m_pimage = pimage;
    m_nLive = 1;
    m_apinst = pimage->m_apinst;
    m_apnode = pimage->m_apnode;
    m_cinst = int16_t(pimage->m_cinst);
    m_cnode = pimage->m_cnode;

    m_ainststate = new STaskInstState[size_t(m_cinst > 0 ? m_cinst : 0)];
    for (int i = 0; i < m_cinst; ++i)
        m_ainststate[i].m_arypnode.m_memk = MEMK_TaskGraph;
    m_anodestate = new STaskNodeState[size_t(m_cnode > 0 ? m_cnode : 0)];
    for (int i = 0; i < m_cnode; ++i) {
        STaskNodeState &nodestate = m_anodestate[i];
        nodestate.m_arypobjRegistered.m_memk = MEMK_TaskGraph;
        nodestate.m_arygrant.m_memk = MEMK_TaskGraph;
        nodestate.m_aryiHold.m_memk = MEMK_TaskGraph;
        nodestate.m_arymsg.m_memk = MEMK_TaskGraph;
    }
    m_apuiNode = new CBasic *[size_t(m_cnode > 0 ? m_cnode : 0)]();

    m_mpInstByName.Clear();
    for (int i = 0; i < m_cinst; ++i)
        InsertPtr(&m_mpInstByName, m_apinst[i]->m_hash, m_apinst[i]);
    m_mpNameByHash.Clear();
    m_mpNameByString.Clear();
    for (int i = 0; i < pimage->m_cname; ++i) {
        const STaskName &name = pimage->m_aname[i];
        InsertPtr(&m_mpNameByHash, name.m_hash, &name);
        const uint32_t hashString = HashNameNoCase(name.m_psz);
        m_mpNameByString.Insert(hashString, hashString, uint64_t(reinterpret_cast<uintptr_t>(&name)));
    }

    // Which instances a change of a fact, a task or a trigger name must re-evaluate.
    for (int16_t i = 0; i < m_cinst; ++i) {
        const STaskInst &inst = *m_apinst[i];
        if (const STaskElement *pelem = inst.PLastElemOfKind(TASKELEMK_Rule); pelem && pelem->m_prule) {
            ForEachPredicateKey(*pelem->m_prule, [&](int ckey, const uint64_t *akey) {
                if (ckey == 1 && CBlackboard::FDeclaresFact(kcidBlackboard, akey[0])) {
                    m_mpRuleByFact.Insert(FoldKey64(akey[0]), akey[0], uint64_t(i));
                    return;
                }
                const uint32_t hash = HashRuleKey(ckey, akey);
                m_mpRuleByRef.Insert(hash, hash, uint64_t(m_aryruleref.C()));
                m_aryruleref.Append(SRuleRef{i, ckey, akey});
            });
        }
        for (int iElem = 0; iElem < inst.m_celem; ++iElem) {
            const STaskElement &elem = *inst.m_apelem[iElem];
            const uint8_t k = elem.m_kind;
            if (k != TASKELEMK_TriggerA && k != TASKELEMK_TriggerB && k != TASKELEMK_TriggerC &&
                k != TASKELEMK_TriggerD && k != TASKELEMK_TriggerE)
                continue;
            bool fFound = false;
            m_mpTrigger.ForEach([&](const CHashMap::SNode &node) {
                fFound |= node.key == elem.m_hashName && node.value == uint64_t(i);
            });
            if (!fFound)
                m_mpTrigger.Insert(FoldKey64(elem.m_hashName), elem.m_hashName, uint64_t(i));
        }
    }

    bool fTrigger = false;
    m_mpTrigger.ForEach([&](const CHashMap::SNode &node) { fTrigger |= node.key != ~0ull; });
    if (fTrigger)
        m_listener.Subscribe(kSignalTaskTrigger);

    auto *pbb = new CBlackboard(nullptr);
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pbb));
    TakeObjectRef(reinterpret_cast<CBasic **>(&m_pbb), pbb);
    ReplayFacts(m_pbb);
    ComputeRewardSplit();
    ComputePotentialTotals();
    return true;
}

void CTaskGraphMgr::ResetTaskGraph()
{
    DropGraph();
    ++m_cBind;
}

void CTaskGraphMgr::DropGraph()
{
    m_mpGuide.Clear();
    if (m_nGuidePriorityTop != -1) {
        m_nGuidePriorityTop = -1;
        m_keyGuideTop = -1;
    }
    m_mpOrderStamp.Clear();
    m_nOrderStampLast = 0;
    m_mpSystemic.Clear();
    m_mpNodeOrigin.Clear();
    m_mpAttached.Clear();
    for (int i = 0; i < m_cnode; ++i) {
        NodeTimerFree(m_anodestate[i].m_ptimerObjective);
        NodeTimerFree(m_anodestate[i].m_ptimerMarker);
    }
    delete[] m_ainststate;
    delete[] m_anodestate;
    delete[] m_apuiNode;
    m_ainststate = nullptr;
    m_anodestate = nullptr;
    m_apuiNode = nullptr;
    m_pimage = nullptr;
    m_fPotentialComputed = 0;
    for (int32_t &c : m_acurrencyEarned)
        c = 0;
    m_apinst = nullptr;
    m_apnode = nullptr;
    m_cinst = 0;
    m_cnode = 0;
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pbb));
    m_grfGameMode = 0;
    m_mpInstByName.Clear();
    m_mpNameByHash.Clear();
    m_mpNameByString.Clear();
    m_mpRuleByRef.Clear();
    m_mpRuleByFact.Clear();
    m_mpTrigger.Clear();
    m_aryruleref.m_c = 0;
    m_aryreq.Free();
    m_aryevent.m_c = 0;
    m_nLive = 0;
    m_pnodeTracked = nullptr;
    m_nJournalLast = 0;
    m_listener.Unsubscribe(kSignalTaskTrigger);
    g_recentmission.Reset();
}

void CTaskGraphMgr::CListener::OnSignal(int32_t, CSignalArgs *)
{
    // The completion triggers of world objects come with the trigger elements.
}

// --- Readers of the committed state

int CTaskGraphMgr::RunStateByIndex(int16_t iinst) const
{
    if (iinst < 0 || iinst >= m_cinst)
        return -1;
    return m_ainststate[iinst].RunState();
}

int CTaskGraphMgr::RunStateByPath(const STaskPath &path) const
{
    if (const STaskInst *pinst = PTaskInstByPath(path, nullptr, 2))
        return RunStateOf(pinst);
    if (const STaskNode *pnode = PTaskNodeByPath(path))
        return pnode->GetPhase(this);
    return -1;
}

uint32_t CTaskGraphMgr::NodeFlagsOf(const STaskNode *pnode) const
{
    if (!pnode || pnode->m_i < 0 || pnode->m_i >= m_cnode)
        return 0;
    return m_anodestate[pnode->m_i].m_grfNode;
}

uint8_t CTaskGraphMgr::TaskFlagsByIndex(int16_t iinst) const
{
    if (iinst < 0 || iinst >= m_cinst)
        return 0;
    return m_ainststate[iinst].m_grfTask;
}

uint32_t CTaskGraphMgr::FlagsByPath(const STaskPath &path) const
{
    if (const STaskInst *pinst = PTaskInstByPath(path, nullptr, 2))
        return TaskFlagsOf(pinst);
    const STaskNode *pnode = PTaskNodeByPath(path);
    return pnode && !pnode->m_fAlias ? NodeFlagsOf(pnode) : 0;
}

bool CTaskGraphMgr::EvaluateRule(const SBlackboardPredicateList *prule) const
{
    if (!m_pbb)
        return !prule || prule->m_c <= 0;
    SBlackboardStamp stamp;
    stamp.Init(this);
    return m_pbb->FPredicatesEvaluate(prule, stamp);
}

int CTaskStateReader::TaskStateByKeys(int ckey, const uint64_t *akey) const
{
    if (ckey <= 0 || ckey > kcTaskPathMax)
        return -1;
    STaskPath path;
    for (int i = 0; i < ckey; ++i)
        path.FAppend(akey[i]);
    return RunStateByPath(path);
}

int STaskNode::GetPhase(const CTaskStateReader *preader) const
{
    if (!preader)
        preader = PTaskGraphMgr();
    if (preader->RunStateByIndex(int16_t(m_iFirst)) <= TGTS_Unavailable)
        return 0;
    return preader->RunStateByIndex(int16_t(m_iLast)) < TGTS_Complete ? 1 : 2;
}

int CTaskGraphMgr::ComputeNodeStatus(const STaskNode *pnode) const
{
    if (RunStateByIndex(int16_t(pnode->m_iFirst)) <= TGTS_Unavailable)
        return MISSIONS_Unavailable;
    if (RunStateByIndex(int16_t(pnode->m_iLast)) == TGTS_Complete)
        return MISSIONS_Complete;
    int status = MISSIONS_Available;
    for (int i = pnode->m_iRangeFirst; i < pnode->m_iRangeEnd; ++i) {
        if (RunStateByIndex(int16_t(i)) != TGTS_Complete)
            continue;
        if (m_apinst[i]->m_outcomek == 0)
            status = MISSIONS_Active;
        else if (m_apinst[i]->m_outcomek == 1)
            status = MISSIONS_Complete;
    }
    if (status != MISSIONS_Complete && m_anodestate[pnode->m_i].m_aryiHold.C() > 0)
        status = MISSIONS_Locked;
    return status;
}

// --- Records and paths

const STaskElement *STaskInst::PLastElemOfKind(uint8_t kind) const
{
    if (!FHasElemKind(kind))
        return nullptr;
    for (int i = m_celem - 1; i >= 0; --i) {
        if (m_apelem[i]->m_kind == kind)
            return m_apelem[i];
    }
    return nullptr;
}

const STaskNode *STaskInst::PNode() const
{
    return PTaskGraphMgr()->PNodeRecord(m_iNode);
}

bool STaskPath::operator==(const STaskPath &path) const
{
    if (m_c != path.m_c)
        return false;
    for (int i = 0; i < m_c; ++i) {
        if (m_ahash[i] != path.m_ahash[i])
            return false;
    }
    return true;
}

bool STaskPath::operator<(const STaskPath &path) const
{
    if (m_c != path.m_c)
        return m_c < path.m_c;
    for (int i = 0; i < m_c; ++i) {
        if (m_ahash[i] != path.m_ahash[i])
            return int64_t(m_ahash[i]) < int64_t(path.m_ahash[i]);
    }
    return false;
}

bool STaskPath::FAppend(uint64_t hash)
{
    if (m_c >= kcTaskPathMax)
        return false;
    m_ahash[m_c++] = hash;
    return true;
}

namespace {

// Appends the node's hash and its parents' (innermost first), then turns the list root first.
void FinishPath(const CTaskGraphMgr &mgr, const STaskNode *pnode, STaskPath *ppath)
{
    for (int depth = 0; pnode && depth < kcTaskNodeDepthMax; ++depth) {
        if (!ppath->FAppend(pnode->m_hash))
            break;
        pnode = mgr.PNodeRecord(pnode->m_iParent);
    }
    for (int i = 0, j = ppath->m_c - 1; i < j; ++i, --j) {
        const uint64_t hash = ppath->m_ahash[i];
        ppath->m_ahash[i] = ppath->m_ahash[j];
        ppath->m_ahash[j] = hash;
    }
}

} // namespace

STaskPath CTaskGraphMgr::PathOfInst(const STaskInst *pinst) const
{
    STaskPath path;
    if (!pinst)
        return path;
    if (pinst->m_hash != ~0ull)
        path.FAppend(pinst->m_hash);
    FinishPath(*this, PNodeRecord(pinst->m_iNode), &path);
    return path;
}

STaskPath CTaskGraphMgr::PathOfNode(const STaskNode *pnode) const
{
    STaskPath path;
    FinishPath(*this, pnode, &path);
    return path;
}

const STaskInst *CTaskGraphMgr::PInst(int16_t iinst) const
{
    return iinst >= 0 && iinst < m_cinst ? m_apinst[iinst] : nullptr;
}

CBasic *CTaskGraphMgr::PTaskObject(int16_t iinst) const
{
    return iinst >= 0 && iinst < m_cinst && m_ainststate ? m_ainststate[iinst].m_ptask : nullptr;
}

const STaskNode *CTaskGraphMgr::PNodeRecord(int16_t inode) const
{
    return inode >= 0 && inode < m_cnode ? m_apnode[inode] : nullptr;
}

const char *CTaskGraphMgr::PszTaskName(uint64_t hash) const
{
    const uint64_t *pvalue = m_mpNameByHash.PFind(FoldKey64(hash), hash);
    return pvalue ? reinterpret_cast<const STaskName *>(uintptr_t(*pvalue))->m_psz : nullptr;
}

void TaskPathToText(const STaskPath &path, char *pchOut, int cchOut)
{
    if (cchOut <= 0)
        return;
    pchOut[0] = '\0';
    if (path.m_c == 0) {
        std::snprintf(pchOut, size_t(cchOut), "<empty>");
        return;
    }
    int cch = 0;
    for (int i = 0; i < path.m_c && cch < cchOut; ++i) {
        const char *psz = path.m_ahash[i] == ~0ull ? "Nil" : PTaskGraphMgr()->PszTaskName(path.m_ahash[i]);
        if (!psz)
            psz = "<invalid>";
        cch += std::snprintf(pchOut + cch, size_t(cchOut - cch), "%s%s", i > 0 ? "|" : "", psz);
    }
}

uint32_t HashRuleKey(int ckey, const uint64_t *akey)
{
    constexpr uint32_t kMulList = 31;
    constexpr uint32_t kMulName = 611957;
    uint32_t hash = 0;
    for (int i = 0; i < ckey; ++i)
        hash = hash * kMulList + FoldKey64(akey[i]) * kMulName;
    return hash;
}

// --- Subscriptions

void CTaskGraphMgr::Subscribe(const STaskPath &path, CLo *plo)
{
    for (const SSubscription &sub : m_arysub) {
        if (sub.m_plo == plo && sub.m_path == path)
            return;
    }
    m_arysub.Append(SSubscription{path, plo});
}

void CTaskGraphMgr::Unsubscribe(const STaskPath &path, CLo *plo)
{
    for (int i = m_arysub.C() - 1; i >= 0; --i) {
        if (m_arysub[i].m_plo == plo && m_arysub[i].m_path == path)
            m_arysub.RemoveAt(i);
    }
}

void CTaskGraphMgr::UnsubscribeAll(const CLo *plo)
{
    for (int i = m_arysub.C() - 1; i >= 0; --i) {
        if (m_arysub[i].m_plo == plo)
            m_arysub.RemoveAt(i);
    }
}

int CTaskGraphMgr::CSubscriber(const STaskPath &path) const
{
    int c = 0;
    for (const SSubscription &sub : m_arysub)
        c += sub.m_path == path ? 1 : 0;
    return c;
}
