#include "ne/object/swaprequest.h"

#include "ne/character/stepdata.h"
#include "ne/core/hashmap.h"
#include "ne/object/so.h"

#include <vector>

namespace {

// An entry of the registry: the definition loaded under the id and the requests using it.
struct SSwapNode
{
    uint64_t id;
    SStepSwapData *pdata;
    std::vector<SSwapRequest *> apreq;
};

CHashMap &MapSwap()
{
    static CHashMap s_map;
    return s_map;
}

SSwapNode *PNodeOf(uint64_t id)
{
    uint64_t *pvalue = MapSwap().PFind(FoldKey64(id), id);
    return pvalue ? reinterpret_cast<SSwapNode *>(uintptr_t(*pvalue)) : nullptr;
}

// The request's object rebuilds without it, then the last request takes its place.
void RemoveAt(SSwapNode *pnode, size_t i)
{
    SSwapRequest *preq = pnode->apreq[i];
    if (preq->m_pso && preq->m_pso->m_pModelOverride == preq)
        preq->m_pso->ApplyModelOverride(nullptr);
    preq->m_pdata = nullptr;
    pnode->apreq[i] = pnode->apreq.back();
    pnode->apreq.pop_back();
}

} // namespace

SSwapRequest::~SSwapRequest()
{
    if (SSwapNode *pnode = PNodeOf(m_idSwap)) {
        for (size_t i = 0; i < pnode->apreq.size(); ++i) {
            if (pnode->apreq[i] == this) {
                RemoveAt(pnode, i);
                break;
            }
        }
    }
    if (m_pso)
        m_pso->referrers.Remove(&m_pso);
    referrers.DetachReferrers(this);
}

void SSwapRequest::Init(CSo *pso, uint64_t idSwap)
{
    if (m_pso)
        m_pso->referrers.Remove(&m_pso);
    m_pso = pso;
    if (pso)
        pso->referrers.Add(&m_pso);
    m_idSwap = idSwap;
    Register();
}

void SSwapRequest::Register()
{
    SSwapNode *pnode = PNodeOf(m_idSwap);
    if (!pnode || !pnode->pdata || !m_pso)
        return;
    pnode->apreq.push_back(this);
    m_pdata = pnode->pdata;
    m_pso->ApplyModelOverride(this);
}

SStepSwapData *PFindSwapData(const SSwapRequest *preq)
{
    SSwapNode *pnode = preq ? PNodeOf(preq->m_idSwap) : nullptr;
    return pnode ? pnode->pdata : nullptr;
}

void RegisterSwapData(SStepSwapData *pdata)
{
    const uint64_t id = pdata->m_nameid;
    if (SSwapNode *pnode = PNodeOf(id)) {
        pnode->pdata = pdata;
        return;
    }
    auto *pnode = new SSwapNode{id, pdata, {}};
    MapSwap().Insert(FoldKey64(id), id, uint64_t(reinterpret_cast<uintptr_t>(pnode)));
}

void UnregisterSwapData(SStepSwapData *pdata)
{
    const uint64_t id = pdata->m_nameid;
    SSwapNode *pnode = PNodeOf(id);
    // A newer definition of the same id that took the entry over keeps it.
    if (!pnode || pnode->pdata != pdata)
        return;
    while (!pnode->apreq.empty())
        RemoveAt(pnode, pnode->apreq.size() - 1);
    MapSwap().FRemove(FoldKey64(id), id);
    delete pnode;
}

int CSwapRequestsOf(uint64_t idSwap)
{
    SSwapNode *pnode = PNodeOf(idSwap);
    return pnode ? int(pnode->apreq.size()) : 0;
}
