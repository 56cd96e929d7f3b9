#include "ne/file/packreq.h"

#include "ne/core/staticorder.h"
#include "ne/file/pack.h"
#include "ne/file/packpager.h"
#include "ne/file/packset.h"

#include <climits>

namespace {

constexpr int kcPackReqInitial = 32;
constexpr int kcPackReqGrow = 32;
constexpr int kcPackReqEntryInitial = 128;
constexpr int kcPackReqEntryGrow = 128;
constexpr uint64_t kcbPackReqAlign = 8;

int32_t s_serialPackReq = 0;

} // namespace

CSlotHeap g_slotheapPackReq QM_INIT_EARLY(MEMK_PackMisc, kcPackReqInitial, kcPackReqGrow,
                                          CSlotHeap::s_cBlockUnbounded, "CPackReq", 0, kcbPackReqAlign,
                                          kcbPackReq);
CSlotHeap g_slotheapPackReqEntry QM_INIT_EARLY(MEMK_PackMisc, kcPackReqEntryInitial, kcPackReqEntryGrow,
                                               CSlotHeap::s_cBlockUnbounded, "CPackReqEntry", 0,
                                               kcbPackReqAlign, kcbPackReqEntry);

extern const uint32_t g_cbCPackReq = sizeof(CPackReq);
static_assert(sizeof(CPackReq) <= kcbPackReq, "requests fill the \"CPackReq\" slots");

CPackReq::CPackReq(int32_t classReq, float priority) : m_priority(priority), m_class(classReq)
{
    m_serial = s_serialPackReq;
    s_serialPackReq = s_serialPackReq == INT_MAX ? 0 : s_serialPackReq + 1;
}

CPackReq::~CPackReq()
{
    g_packpager.RemoveReq(this);
    m_fLocked = 0;
    m_aryentry.Free();
}

void *CPackReq::operator new(size_t cb) noexcept
{
    return cb <= g_slotheapPackReq.m_cbStride ? g_slotheapPackReq.PvAlloc() : nullptr;
}

void CPackReq::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapPackReq.Free(pv);
}

CPackReq *PPackReqNew(CPackPager *, int32_t classReq, float priority)
{
    CPackReq *preq = new CPackReq(classReq, priority);
    if (preq)
        preq->refcount = 1;
    return preq;
}

int32_t CPackReq::FindEntry(uint64_t hashPack) const
{
    for (int32_t i = 0; i < m_aryentry.C(); ++i) {
        if (m_aryentry[i].hashPack == hashPack)
            return i;
    }
    return -1;
}

int32_t CPackReq::EntryPackLoaded(int32_t i) const
{
    if (i < 0 || i >= m_aryentry.C())
        return 0;
    const CPack *ppack = g_packset.PPackFind(m_aryentry[i].hashPack);
    return ppack ? ppack->m_statePublic : 0;
}

bool CPackReq::FAllEntriesLoaded() const
{
    if (!m_fListed)
        return false;
    for (const SPackReqEntry &entry : m_aryentry) {
        const CPack *ppack = g_packset.PPackFind(entry.hashPack);
        if (!ppack || ppack->m_statePublic != entry.stateExpected || ppack->m_pticketActive)
            return false;
    }
    return true;
}

bool CPackReq::FHasLoadingEntries() const
{
    if (!m_fListed)
        return false;
    for (const SPackReqEntry &entry : m_aryentry) {
        const CPack *ppack = g_packset.PPackFind(entry.hashPack);
        if (ppack && ppack->m_pticketActive)
            return true;
    }
    return false;
}
