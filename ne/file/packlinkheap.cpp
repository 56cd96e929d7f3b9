#include "ne/file/packlinkheap.h"

#include "ne/core/heap.h"

#include <cstring>

namespace {

constexpr uint64_t kcbAlign = 16;

// The header in front of every allocation from the block.
struct SHeader
{
    int32_t cbBlock;
    int32_t cbRequested;
    uint64_t owner;
    uint8_t abSpare[16];
};
static_assert(sizeof(SHeader) == CPackLinkHeap::s_cbHeader);

int IndexOf(const CAry<void *> &arypv, const void *pv)
{
    for (int i = 0; i < arypv.C(); ++i) {
        if (arypv[i] == pv)
            return i;
    }
    return -1;
}

} // namespace

void CPackLinkHeap::Destroy()
{
    for (void *pv : m_arypvOutsize)
        MemFree(pv);
    m_arypvOutsize.Free();
    m_arypvUsed.Free();
    MemFree(m_pb);
    m_pb = nullptr;
    m_cb = 0;
    m_pfreeHead = m_pfreeTail = nullptr;
}

void CPackLinkHeap::Reset(uint64_t cb)
{
    Destroy();
    cb = cb / kcbAlign * kcbAlign;
    m_pb = cb >= sizeof(SFreeBlock) ? static_cast<uint8_t *>(PvAllocAligned(cb, kcbAlign)) : nullptr;
    if (!m_pb)
        return;
    m_cb = cb;
    m_pfreeHead = m_pfreeTail = reinterpret_cast<SFreeBlock *>(m_pb);
    *m_pfreeHead = SFreeBlock{nullptr, nullptr, cb};
}

void *CPackLinkHeap::Alloc(uint32_t cb, uint64_t owner)
{
    const uint64_t cbBlock = (uint64_t(cb) + kcbAlign - 1) / kcbAlign * kcbAlign + s_cbHeader;
    for (SFreeBlock *pfree = m_pfreeTail; pfree; pfree = pfree->pPrev) {
        if (pfree->cb < cbBlock)
            continue;
        uint8_t *pbBlock;
        uint64_t cbTaken;
        if (pfree->cb - cbBlock > s_cbHeader) {
            pfree->cb -= cbBlock;
            pbBlock = reinterpret_cast<uint8_t *>(pfree) + pfree->cb;
            cbTaken = cbBlock;
        } else {
            (pfree->pPrev ? pfree->pPrev->pNext : m_pfreeHead) = pfree->pNext;
            (pfree->pNext ? pfree->pNext->pPrev : m_pfreeTail) = pfree->pPrev;
            pbBlock = reinterpret_cast<uint8_t *>(pfree);
            cbTaken = pfree->cb;
        }
        SHeader *pheader = reinterpret_cast<SHeader *>(pbBlock);
        *pheader = SHeader{int32_t(cbTaken), int32_t(cb), owner, {}};
        void *pvData = pbBlock + s_cbHeader;
        m_arypvUsed.Append(pvData);
        return pvData;
    }
    // A request the block could hold once others are freed waits; a larger one never fits.
    if (m_cb >= s_cbHeader && cbBlock <= m_cb - s_cbHeader)
        return nullptr;
    void *pv = PvAllocAligned(cb ? cb : 1, kcbAlign);
    if (pv)
        m_arypvOutsize.Append(pv);
    return pv;
}

void CPackLinkHeap::Free(void *pv)
{
    if (!pv)
        return;
    int i = IndexOf(m_arypvOutsize, pv);
    if (i >= 0) {
        m_arypvOutsize.RemoveAt(i);
        MemFree(pv);
        return;
    }
    i = IndexOf(m_arypvUsed, pv);
    if (i < 0)
        return;
    m_arypvUsed.RemoveAt(i);
    uint8_t *pbBlock = static_cast<uint8_t *>(pv) - s_cbHeader;
    const uint64_t cbBlock = uint64_t(reinterpret_cast<SHeader *>(pbBlock)->cbBlock);

    // The free blocks around it in address order.
    SFreeBlock *pfreeNext = m_pfreeHead;
    while (pfreeNext && reinterpret_cast<uint8_t *>(pfreeNext) < pbBlock)
        pfreeNext = pfreeNext->pNext;
    SFreeBlock *pfreePrev = pfreeNext ? pfreeNext->pPrev : m_pfreeTail;

    SFreeBlock *pfree;
    if (pfreePrev && reinterpret_cast<uint8_t *>(pfreePrev) + pfreePrev->cb == pbBlock) {
        pfree = pfreePrev;
        pfree->cb += cbBlock;
    } else {
        pfree = reinterpret_cast<SFreeBlock *>(pbBlock);
        *pfree = SFreeBlock{pfreeNext, pfreePrev, cbBlock};
        (pfreePrev ? pfreePrev->pNext : m_pfreeHead) = pfree;
        (pfreeNext ? pfreeNext->pPrev : m_pfreeTail) = pfree;
    }
    if (pfreeNext &&
        reinterpret_cast<uint8_t *>(pfree) + pfree->cb == reinterpret_cast<uint8_t *>(pfreeNext)) {
        pfree->cb += pfreeNext->cb;
        pfree->pNext = pfreeNext->pNext;
        (pfreeNext->pNext ? pfreeNext->pNext->pPrev : m_pfreeTail) = pfree;
    }
}

uint64_t CPackLinkHeap::CbFree() const
{
    uint64_t cb = 0;
    for (const SFreeBlock *pfree = m_pfreeHead; pfree; pfree = pfree->pNext)
        cb += pfree->cb;
    return cb;
}

int CPackLinkHeap::CFreeBlock() const
{
    int c = 0;
    for (const SFreeBlock *pfree = m_pfreeHead; pfree; pfree = pfree->pNext)
        ++c;
    return c;
}
