#include "ne/core/slotheap.h"

#include "ne/core/heap.h"

#include <cstring>
#include <mutex>

namespace {

constexpr uint64_t s_cbAlignMin = 8;

// The live heaps, oldest first. Constant-initialised, so heaps built by any initialiser before
// main find the list ready.
std::mutex s_mutexHeaps;
CSlotHeap *s_pslotheapFirst = nullptr;
CSlotHeap *s_pslotheapLast = nullptr;

// Links the slots from pb on in address order, the last one to pvNext.
void LinkSlots(uint8_t *pb, int cSlot, uint64_t cbStride, void *pvNext)
{
    for (int i = 0; i < cSlot; ++i) {
        void *pvLink = (i + 1 < cSlot) ? pb + uint64_t(i + 1) * cbStride : pvNext;
        std::memcpy(pb + uint64_t(i) * cbStride, &pvLink, sizeof(pvLink));
    }
}

} // namespace

CSlotHeap::CSlotHeap(memk memk, int cSlotInitial, int cSlotGrow, int cBlockMax, const char *pszName,
                     uint8_t iFirst, uint64_t cbAlign, int cbSlot)
{
    m_aryBlock.m_memk = memk;
    m_iFirst = iFirst;
    m_cSlotInitial = cSlotInitial > 0 ? cSlotInitial : 0;
    m_cSlotGrow = cSlotGrow > 0 ? cSlotGrow : 0;
    m_pszName = pszName ? pszName : PszFromMemk(memk);

    m_cbAlign = cbAlign > s_cbAlignMin ? cbAlign : s_cbAlignMin;
    uint64_t cbSlotPositive = cbSlot > 0 ? uint64_t(cbSlot) : 0;
    m_cbStride = (cbSlotPositive + m_cbAlign - 1) / m_cbAlign * m_cbAlign;
    if (m_cbStride == 0)
        m_cbStride = m_cbAlign; // a slot must hold the free-list link
    m_cbInitial = uint64_t(m_cSlotInitial) * m_cbStride;
    m_cbGrow = uint64_t(m_cSlotGrow) * m_cbStride;

    // The limit only sizes the block list; allocation never consults it.
    int cBlockReserve = 0;
    if (cBlockMax == s_cBlockUnbounded) {
        m_cBlockMax = cBlockMax;
        cBlockReserve = m_cSlotInitial ? 1 : 0;
    } else {
        m_cBlockMax = cBlockMax + (m_cSlotInitial ? 1 : 0);
        cBlockReserve = m_cBlockMax;
    }
    if (cBlockReserve > 0)
        m_aryBlock.SetCapacityPtr(cBlockReserve);

    if (m_cSlotInitial && !PvAddBlock(m_cSlotInitial))
        Destroy();
    Register();
}

CSlotHeap::~CSlotHeap()
{
    Unregister();
    Destroy();
}

void CSlotHeap::Register()
{
    std::lock_guard<std::mutex> lock(s_mutexHeaps);
    m_pslotheapPrev = s_pslotheapLast;
    (s_pslotheapLast ? s_pslotheapLast->m_pslotheapNext : s_pslotheapFirst) = this;
    s_pslotheapLast = this;
}

void CSlotHeap::Unregister()
{
    std::lock_guard<std::mutex> lock(s_mutexHeaps);
    (m_pslotheapPrev ? m_pslotheapPrev->m_pslotheapNext : s_pslotheapFirst) = m_pslotheapNext;
    (m_pslotheapNext ? m_pslotheapNext->m_pslotheapPrev : s_pslotheapLast) = m_pslotheapPrev;
    m_pslotheapPrev = m_pslotheapNext = nullptr;
}

CSlotHeap *CSlotHeap::PFind(const char *pszName, int nth)
{
    if (!pszName || nth < 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_mutexHeaps);
    for (CSlotHeap *pheap = s_pslotheapFirst; pheap; pheap = pheap->m_pslotheapNext)
        if (pheap->m_pszName && std::strcmp(pheap->m_pszName, pszName) == 0 && nth-- == 0)
            return pheap;
    return nullptr;
}

int CSlotHeap::CNamed(const char *pszName)
{
    int c = 0;
    while (PFind(pszName, c))
        ++c;
    return c;
}

void CSlotHeap::Grow()
{
    // A destroyed heap stays without slots.
    if (m_fDestroyed || m_cSlotGrow == 0)
        return;
    PvAddBlock(m_cSlotGrow);
}

void *CSlotHeap::PvAddBlock(int cSlot)
{
    if (cSlot <= 0)
        return nullptr;
    SAllocDesc desc = {uint64_t(cSlot) * m_cbStride, m_cbAlign};
    uint8_t *pb = static_cast<uint8_t *>(PvAllocDesc(&desc));
    if (!pb)
        return nullptr;
    m_aryBlock.AppendPtr(pb);
    // Blocks are added while the free list is empty; should it not be, its slots stay on it.
    LinkSlots(pb, cSlot, m_cbStride, m_pvFree);
    m_pvFree = pb;
    m_cSlot += cSlot;
    return pb;
}

void CSlotHeap::Reset()
{
    if (m_aryBlock.C() == 0)
        return;
    int iBlockGrowFirst = 0;
    m_pvFree = nullptr;
    if (m_cSlotInitial) {
        LinkSlots(static_cast<uint8_t *>(m_aryBlock[0]), m_cSlotInitial, m_cbStride, nullptr);
        m_pvFree = m_aryBlock[0];
        iBlockGrowFirst = 1;
    }
    m_cSlotUsed = 0;
    for (int iBlock = iBlockGrowFirst; iBlock < m_aryBlock.C(); ++iBlock) {
        MemFree(m_aryBlock[iBlock]);
        m_cSlot -= m_cSlotGrow;
    }
    m_aryBlock.m_c = iBlockGrowFirst;
}

void CSlotHeap::Destroy()
{
    if (m_fDestroyed)
        return;
    m_fDestroyed = 1;
    for (int iBlock = 0; iBlock < m_aryBlock.C(); ++iBlock) {
        MemFree(m_aryBlock[iBlock]);
        m_cSlot -= (iBlock == 0 && m_cSlotInitial) ? m_cSlotInitial : m_cSlotGrow;
    }
    m_aryBlock.Free();
    m_pvFree = nullptr;
    m_cSlotUsed = 0;
}

int CSlotHeap::IndexFromSlot(const void *pv) const
{
    if (!pv || m_aryBlock.C() == 0)
        return m_iFirst - 1;
    const uint8_t *pb = static_cast<const uint8_t *>(pv);
    int iBlockGrowFirst = 0;
    if (m_cSlotInitial) {
        const uint8_t *pbBlock = static_cast<const uint8_t *>(m_aryBlock[0]);
        if (pb >= pbBlock && pb < pbBlock + m_cbInitial)
            return m_iFirst + int(uint64_t(pb - pbBlock) / m_cbStride);
        iBlockGrowFirst = 1;
    }
    for (int iBlock = iBlockGrowFirst; iBlock < m_aryBlock.C(); ++iBlock) {
        const uint8_t *pbBlock = static_cast<const uint8_t *>(m_aryBlock[iBlock]);
        if (pb >= pbBlock && pb < pbBlock + m_cbGrow) {
            int iGrow = iBlock - iBlockGrowFirst;
            return m_iFirst + m_cSlotInitial + iGrow * m_cSlotGrow + int(uint64_t(pb - pbBlock) / m_cbStride);
        }
    }
    return m_iFirst - 1;
}

void *CSlotHeap::PSlotFromIndex(int i) const
{
    int iRel = i - m_iFirst;
    if (iRel < 0 || m_aryBlock.C() == 0)
        return nullptr;
    if (iRel < m_cSlotInitial)
        return static_cast<uint8_t *>(m_aryBlock[0]) + uint64_t(iRel) * m_cbStride;
    if (m_cSlotGrow == 0)
        return nullptr;
    int r = iRel - m_cSlotInitial;
    int iBlock = r / m_cSlotGrow + (m_cSlotInitial ? 1 : 0);
    if (iBlock >= m_aryBlock.C())
        return nullptr;
    return static_cast<uint8_t *>(m_aryBlock[iBlock]) + uint64_t(r % m_cSlotGrow) * m_cbStride;
}

CSlotHeap *SSlotHeapNeverDestroyed::PBuild()
{
    if (!pheap)
        pheap = new CSlotHeap(memkHeap, cSlotInitial, cSlotGrow, CSlotHeap::s_cBlockUnbounded, pszName, 0,
                              cbAlign, cbSlot);
    return pheap;
}
