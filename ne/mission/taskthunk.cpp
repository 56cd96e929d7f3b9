#include "ne/mission/taskthunk.h"

#include "ne/core/slotheap.h"
#include "ne/mission/slotheaps.h"
#include "ne/mission/taskgraphmgr.h"

extern const uint32_t g_cbCTaskThunkBase = sizeof(CTaskThunkBase);
extern const uint32_t g_cbCTaskThunk = sizeof(CTaskThunk);
extern const uint32_t g_cbCTaskGroupThunk = sizeof(CTaskGroupThunk);
extern const uint32_t g_cbCMissionThunk = sizeof(CMissionThunk);
static_assert(sizeof(CTaskThunk) <= 48 && sizeof(CMissionThunk) <= 56, "the thunk heaps' slots");

namespace {

void *PvFromSlotHeap(CSlotHeap *pheap, size_t cb)
{
    return cb <= pheap->m_cbStride ? pheap->PvAlloc() : nullptr;
}

} // namespace

void *CTaskThunk::operator new(size_t cb) noexcept
{
    return PvFromSlotHeap(&g_slotheapTaskThunk, cb);
}

void CTaskThunk::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapTaskThunk.Free(pv);
}

void *CMissionThunk::operator new(size_t cb) noexcept
{
    return PvFromSlotHeap(&g_slotheapMissionThunk, cb);
}

void CMissionThunk::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapMissionThunk.Free(pv);
}

uint64_t CTaskThunk::NameHash() const
{
    return m_pinst ? m_pinst->m_hash : ~0ull;
}

int CTaskThunk::GetState() const
{
    return PTaskGraphMgr()->RunStateOf(m_pinst);
}

void CTaskThunk::Complete()
{
    PTaskGraphMgr()->QueueTaskComplete(m_pinst);
}

uint64_t CTaskGroupThunk::NameHash() const
{
    return m_pnode ? m_pnode->m_hash : ~0ull;
}

int CTaskGroupThunk::GetState() const
{
    return m_pnode ? m_pnode->GetPhase(nullptr) : -1;
}

void CTaskGroupThunk::Complete()
{
    // The node's last instance, found again by its path as any caller outside would.
    CTaskGraphMgr *pmgr = PTaskGraphMgr();
    const STaskInst *pinstLast = m_pnode ? pmgr->PInst(int16_t(m_pnode->m_iLast)) : nullptr;
    if (!pinstLast)
        return;
    pmgr->QueueTaskComplete(pmgr->PTaskInstByPath(pmgr->PathOfInst(pinstLast), nullptr, 2));
}

CTaskThunkBase *PTaskThunkNew(const STaskInst *pinst, const STaskNode *pnode)
{
    if (pinst)
        return new CTaskThunk(pinst);
    if (!pnode)
        return nullptr;
    if (pnode->m_fAlias)
        return new CTaskGroupThunk(pnode);
    return new CMissionThunk(pnode);
}
