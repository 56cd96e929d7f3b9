#include "ne/file/vmregionheap.h"

#include "ne/core/slotheap.h"
#include "ne/file/slotheaps.h"

#include <cstring>
#include <sys/mman.h>

CVmRegionHeap g_vmregionheapMain;

namespace {

constexpr uint64_t kcbRoundSize = 16;
constexpr uint64_t kcbSmallMax = 1024;
constexpr uint64_t kcbSplitPadding = 4096; // padding this large becomes a free block of its own
constexpr uint64_t kcbRemainderMin = 128;  // a smaller remainder goes with the allocation

struct SSizeClass
{
    uint32_t cbSlot;
    uint32_t cSlot;
    uint32_t cbPage;
};

constexpr SSizeClass kasizeclass[CVmRegionHeap::s_cClass] = {
    {16, 256, 4096},   {32, 256, 8192},   {64, 256, 16384},  {128, 256, 32768},
    {256, 256, 65536}, {512, 128, 65536}, {1024, 64, 65536},
};

// Process-wide spare blocks of the deferred-free queues.
CAry<void **> s_aryppvSpare;

uint64_t CbRoundUp(uint64_t cb, uint64_t cbMultiple)
{
    return (cb + cbMultiple - 1) / cbMultiple * cbMultiple;
}

void ListAppend(CVmRegionHeap::SList *plist, SVmListBlock *pblock)
{
    pblock->pNextList = nullptr;
    pblock->pPrevList = plist->pTail;
    if (plist->pTail)
        plist->pTail->pNextList = pblock;
    else
        plist->pHead = pblock;
    plist->pTail = pblock;
}

void ListPrepend(CVmRegionHeap::SList *plist, SVmListBlock *pblock)
{
    pblock->pPrevList = nullptr;
    pblock->pNextList = plist->pHead;
    if (plist->pHead)
        plist->pHead->pPrevList = pblock;
    else
        plist->pTail = pblock;
    plist->pHead = pblock;
}

// Puts pblock into the list just before pblockAt.
void ListInsertBefore(CVmRegionHeap::SList *plist, SVmListBlock *pblockAt, SVmListBlock *pblock)
{
    pblock->pNextList = pblockAt;
    pblock->pPrevList = pblockAt->pPrevList;
    if (pblockAt->pPrevList)
        pblockAt->pPrevList->pNextList = pblock;
    else
        plist->pHead = pblock;
    pblockAt->pPrevList = pblock;
}

void ListRemove(CVmRegionHeap::SList *plist, SVmListBlock *pblock)
{
    if (pblock->pPrevList)
        pblock->pPrevList->pNextList = pblock->pNextList;
    else
        plist->pHead = pblock->pNextList;
    if (pblock->pNextList)
        pblock->pNextList->pPrevList = pblock->pPrevList;
    else
        plist->pTail = pblock->pPrevList;
    pblock->pNextList = pblock->pPrevList = nullptr;
}

// Takes pblock out of the address order.
void AddrUnlink(SVmBlock *pblock)
{
    if (pblock->pPrevAddr)
        pblock->pPrevAddr->pNextAddr = pblock->pNextAddr;
    if (pblock->pNextAddr)
        pblock->pNextAddr->pPrevAddr = pblock->pPrevAddr;
    pblock->pPrevAddr = pblock->pNextAddr = nullptr;
}

void AddrLinkBetween(SVmBlock *pblock, SVmBlock *pblockPrev, SVmBlock *pblockNext)
{
    pblock->pPrevAddr = pblockPrev;
    pblock->pNextAddr = pblockNext;
    if (pblockPrev)
        pblockPrev->pNextAddr = pblock;
    if (pblockNext)
        pblockNext->pPrevAddr = pblock;
}

CSlotHeap *PSlotHeapOf(uint8_t kind)
{
    switch (kind) {
    case SVmBlock::kFree:
        return &g_slotheapVmRegionAvail;
    case SVmBlock::kUsed:
        return &g_slotheapVmRegionSingle;
    default:
        return &g_slotheapVmRegionMeta;
    }
}

// A fresh record of the kind, or null when its heap cannot grow.
SVmBlock *PBlockNew(uint8_t kind)
{
    void *pv = PSlotHeapOf(kind)->PvAlloc();
    if (!pv)
        return nullptr;
    SVmBlock *pblock = static_cast<SVmBlock *>(pv);
    std::memset(pblock, 0,
                kind == SVmBlock::kFree   ? sizeof(SVmListBlock)
                : kind == SVmBlock::kUsed ? sizeof(SVmBlock)
                                          : sizeof(SVmPage));
    pblock->kind = kind;
    pblock->colour = 1;
    return pblock;
}

void BlockDelete(SVmBlock *pblock)
{
    PSlotHeapOf(pblock->kind)->Free(pblock);
}

bool FAdjacent(const SVmBlock *pblockLow, const SVmBlock *pblockHigh)
{
    return pblockLow->address + pblockLow->cb == pblockHigh->address;
}

} // namespace

CVmRegionHeap::~CVmRegionHeap()
{
    Destroy();
}

void CVmRegionHeap::Destroy()
{
    // Free every record by walking the address order from the lowest block.
    SVmBlock *pblock = m_pblockRoot;
    while (pblock && pblock->pLeft)
        pblock = pblock->pLeft;
    while (pblock && pblock->pPrevAddr)
        pblock = pblock->pPrevAddr;
    while (pblock) {
        SVmBlock *pblockNext = pblock->pNextAddr;
        BlockDelete(pblock);
        pblock = pblockNext;
    }
    m_pblockRoot = nullptr;
    m_listFree = {};
    for (SList &list : m_alistClass)
        list = {};
    for (void **ppv : m_aryppvDeferred)
        s_aryppvSpare.Append(ppv);
    m_aryppvDeferred.Free();
    m_iDeferredFirst = m_cDeferred = m_iMarkStart = m_cMark = 0;
    m_vrange.Decommit();
    m_addressBase = m_addressEnd = m_cbRegion = 0;
}

bool CVmRegionHeap::AddRange(void *pv, uint64_t cb)
{
    if (!pv || cb == 0)
        return false;
    SVmListBlock *pblock = static_cast<SVmListBlock *>(PBlockNew(SVmBlock::kFree));
    if (!pblock)
        return false;
    pblock->address = reinterpret_cast<uint64_t>(pv);
    pblock->cb = cb;
    // The new range's neighbours in address order: the highest block below it.
    SVmBlock *pblockPrev = nullptr;
    for (SVmBlock *pblockAt = m_pblockRoot; pblockAt;) {
        if (pblockAt->address < pblock->address) {
            pblockPrev = pblockAt;
            pblockAt = pblockAt->pRight;
        } else {
            pblockAt = pblockAt->pLeft;
        }
    }
    if (pblockPrev && pblockPrev->address + pblockPrev->cb > pblock->address) {
        BlockDelete(pblock);
        return false;
    }
    SVmBlock *pblockNext = pblockPrev ? pblockPrev->pNextAddr : nullptr;
    if (!pblockPrev) {
        pblockNext = m_pblockRoot;
        while (pblockNext && pblockNext->pLeft)
            pblockNext = pblockNext->pLeft;
    }
    if (pblockNext && pblockNext->address < pblock->address + cb) {
        BlockDelete(pblock);
        return false;
    }
    AddrLinkBetween(pblock, pblockPrev, pblockNext);
    TreeInsert(pblock);
    ListAppend(&m_listFree, pblock);
    return true;
}

bool CVmRegionHeap::AddRegion(int iRegion)
{
    void *pv = nullptr;
    uint64_t cb = 0;
    ReserveVirtualRegion(iRegion, &pv, &cb);
    if (!pv)
        return false;
    if (!AddRange(pv, cb)) {
        munmap(pv, cb);
        return false;
    }
    return true;
}

bool CVmRegionHeap::FFirstFit(uint64_t cb, uint64_t cbAlign, SFit *pfit)
{
    for (SVmListBlock *pblock = m_listFree.pHead; pblock; pblock = pblock->pNextList) {
        if (pblock->cb < cb)
            continue;
        uint64_t cbPad = CbRoundUp(pblock->address, cbAlign) - pblock->address;
        if (cbPad + cb > pblock->cb)
            continue;
        if (cbPad >= kcbSplitPadding) {
            SVmListBlock *pblockPad = static_cast<SVmListBlock *>(PBlockNew(SVmBlock::kFree));
            if (!pblockPad)
                return false;
            pblockPad->address = pblock->address;
            pblockPad->cb = cbPad;
            pblock->address += cbPad;
            pblock->cb -= cbPad;
            AddrLinkBetween(pblockPad, pblock->pPrevAddr, pblock);
            ListInsertBefore(&m_listFree, pblock, pblockPad);
            TreeInsert(pblockPad);
            cbPad = 0;
        }
        pfit->address = pblock->address;
        pfit->cbPad = cbPad;
        pfit->pPrevAddr = pblock->pPrevAddr;
        if (pblock->cb - (cbPad + cb) < kcbRemainderMin) {
            pfit->cb = pblock->cb;
            pfit->pNextAddr = pblock->pNextAddr;
            ListRemove(&m_listFree, pblock);
            TreeRemove(pblock);
            AddrUnlink(pblock);
            BlockDelete(pblock);
        } else {
            pfit->cb = cbPad + cb;
            pfit->pNextAddr = pblock;
            pblock->address += pfit->cb;
            pblock->cb -= pfit->cb;
        }
        return true;
    }
    return false;
}

void CVmRegionHeap::LinkFitted(SVmBlock *pblock, const SFit &fit)
{
    pblock->address = fit.address;
    pblock->cb = fit.cb;
    pblock->offset = uint16_t(fit.cbPad);
    AddrLinkBetween(pblock, fit.pPrevAddr, fit.pNextAddr);
    TreeInsert(pblock);
}

void *CVmRegionHeap::PvAllocLarge(uint64_t cb, uint64_t cbAlign)
{
    // The record first: a heap that cannot grow fails the allocation before any block moves.
    SVmBlock *pblock = PBlockNew(SVmBlock::kUsed);
    if (!pblock)
        return nullptr;
    SFit fit;
    if (!FFirstFit(cb, cbAlign, &fit)) {
        BlockDelete(pblock);
        return nullptr;
    }
    LinkFitted(pblock, fit);
    return reinterpret_cast<void *>(pblock->address + pblock->offset);
}

void *CVmRegionHeap::PvAllocSmall(int iClass)
{
    const SSizeClass &sizeclass = kasizeclass[iClass];
    SList &list = m_alistClass[iClass];
    if (!list.pHead) {
        SVmPage *ppage = static_cast<SVmPage *>(PBlockNew(SVmBlock::kPage));
        if (!ppage)
            return nullptr;
        SFit fit;
        if (!FFirstFit(sizeclass.cbPage, sizeclass.cbSlot, &fit)) {
            BlockDelete(ppage);
            return nullptr;
        }
        LinkFitted(ppage, fit);
        ppage->iClass = uint8_t(iClass);
        ppage->cSlotFree = uint16_t(sizeclass.cSlot);
        for (uint32_t i = 0; i < sizeclass.cSlot; ++i)
            ppage->aiSlotFree[i] = uint8_t(sizeclass.cSlot - 1 - i);
        ListPrepend(&list, ppage);
    }
    SVmPage *ppage = static_cast<SVmPage *>(list.pHead);
    const uint32_t iSlot = ppage->aiSlotFree[--ppage->cSlotFree];
    if (ppage->cSlotFree == 0)
        ListRemove(&list, ppage);
    return reinterpret_cast<void *>(ppage->address + ppage->offset + uint64_t(iSlot) * sizeclass.cbSlot);
}

void *CVmRegionHeap::Alloc(uint64_t cb, uint64_t cbAlign, memk)
{
    const uint64_t cbRounded = cb <= kcbRoundSize ? kcbRoundSize : CbRoundUp(cb, kcbRoundSize);
    if (cbRounded < cb)
        return nullptr; // the size wrapped
    cbAlign = cbAlign < kcbRoundSize ? kcbRoundSize : cbAlign;
    if ((cbAlign & (cbAlign - 1)) != 0)
        return nullptr;
    if (cbAlign <= cbRounded && cbRounded <= kcbSmallMax) {
        int iClass = 0;
        while (kasizeclass[iClass].cbSlot < cbRounded)
            ++iClass;
        if (void *pv = PvAllocSmall(iClass))
            return pv;
    }
    return PvAllocLarge(cbRounded, cbAlign);
}

void *CVmRegionHeap::AllocCopy(uint64_t cb, const void *pvSrc, uint64_t cbAlign, memk memk)
{
    void *pv = Alloc(cb, cbAlign, memk);
    if (pv && pvSrc)
        std::memcpy(pv, pvSrc, cb);
    return pv;
}

void *CVmRegionHeap::AllocBlock(uint32_t cb, uint32_t cbAlign)
{
    if (cbAlign == 0 || (cbAlign & (cbAlign - 1)) != 0)
        return nullptr;
    return PvAllocLarge(cb, cbAlign);
}

SVmBlock *CVmRegionHeap::PBlockContaining(uint64_t address) const
{
    SVmBlock *pblock = m_pblockRoot;
    while (pblock) {
        if (address < pblock->address)
            pblock = pblock->pLeft;
        else if (address - pblock->address >= pblock->cb)
            pblock = pblock->pRight;
        else
            return pblock;
    }
    return nullptr;
}

void CVmRegionHeap::Free(void *pv)
{
    if (!pv)
        return;
    const uint64_t address = reinterpret_cast<uint64_t>(pv);
    SVmBlock *pblock = PBlockContaining(address);
    if (!pblock || pblock->kind == SVmBlock::kFree)
        return;
    if (pblock->kind == SVmBlock::kPage)
        FreeSlot(static_cast<SVmPage *>(pblock), address);
    else
        ReleaseBlock(pblock);
}

void CVmRegionHeap::FreeBlock(void *pv)
{
    SVmBlock *pblock = PBlockContaining(reinterpret_cast<uint64_t>(pv));
    if (pblock && pblock->kind == SVmBlock::kUsed)
        ReleaseBlock(pblock);
}

void CVmRegionHeap::FreeSlot(SVmPage *ppage, uint64_t address)
{
    const SSizeClass &sizeclass = kasizeclass[ppage->iClass];
    const uint64_t addressSlots = ppage->address + ppage->offset;
    if (address < addressSlots || (address - addressSlots) % sizeclass.cbSlot != 0)
        return;
    const uint64_t iSlot = (address - addressSlots) / sizeclass.cbSlot;
    // A page whose slots are all free already cannot take one more.
    if (iSlot >= sizeclass.cSlot || ppage->cSlotFree >= sizeclass.cSlot)
        return;
    SList &list = m_alistClass[ppage->iClass];
    if (ppage->cSlotFree == 0)
        ListAppend(&list, ppage);
    ppage->aiSlotFree[ppage->cSlotFree++] = uint8_t(iSlot);
    if (ppage->cSlotFree == sizeclass.cSlot && list.pHead != list.pTail) {
        ListRemove(&list, ppage);
        ReleaseBlock(ppage);
    }
}

void CVmRegionHeap::ReleaseBlock(SVmBlock *pblock)
{
    SVmBlock *pblockPrev = pblock->pPrevAddr;
    SVmBlock *pblockNext = pblock->pNextAddr;
    // Blocks merge only with free neighbours that touch them: separate regions never join.
    const bool fPrevFree = pblockPrev && pblockPrev->kind == SVmBlock::kFree && FAdjacent(pblockPrev, pblock);
    const bool fNextFree = pblockNext && pblockNext->kind == SVmBlock::kFree && FAdjacent(pblock, pblockNext);
    if (fPrevFree) {
        TreeRemove(pblock);
        AddrUnlink(pblock);
        pblockPrev->cb += pblock->cb;
        if (fNextFree) {
            pblockPrev->cb += pblockNext->cb;
            ListRemove(&m_listFree, static_cast<SVmListBlock *>(pblockNext));
            TreeRemove(pblockNext);
            AddrUnlink(pblockNext);
            BlockDelete(pblockNext);
        }
    } else if (fNextFree) {
        TreeRemove(pblock);
        AddrUnlink(pblock);
        pblockNext->address -= pblock->cb;
        pblockNext->cb += pblock->cb;
    } else {
        SVmListBlock *pblockFree = static_cast<SVmListBlock *>(PBlockNew(SVmBlock::kFree));
        if (!pblockFree)
            return; // no record for the free block: the memory stays used rather than lost track of
        pblockFree->address = pblock->address;
        pblockFree->cb = pblock->cb;
        TreeRemove(pblock);
        AddrUnlink(pblock);
        AddrLinkBetween(pblockFree, pblockPrev, pblockNext);
        TreeInsert(pblockFree);
        ListPrepend(&m_listFree, pblockFree);
    }
    BlockDelete(pblock);
}

void CVmRegionHeap::FreeDeferred(void *pv)
{
    if (!pv)
        return;
    if (m_cDeferred >= m_aryppvDeferred.C() * s_cDeferredPerBlock) {
        void **ppvBlock = nullptr;
        if (s_aryppvSpare.C() > 0) {
            ppvBlock = s_aryppvSpare[s_aryppvSpare.C() - 1];
            s_aryppvSpare.RemoveAt(s_aryppvSpare.C() - 1);
        } else {
            ppvBlock = new void *[s_cDeferredPerBlock];
        }
        m_aryppvDeferred.Append(ppvBlock);
    }
    m_aryppvDeferred[m_cDeferred / s_cDeferredPerBlock][m_cDeferred % s_cDeferredPerBlock] = pv;
    ++m_cDeferred;
}

void CVmRegionHeap::MarkFrame()
{
    if (m_cMark == s_cFrameMark)
        return; // the ring is full: the frame is counted with the next mark
    m_acDeferredMark[(m_iMarkStart + m_cMark) % s_cFrameMark] = m_cDeferred - m_iDeferredFirst;
    ++m_cMark;
}

void CVmRegionHeap::ReleaseOldestFrame()
{
    if (m_cMark == 0)
        return;
    const int32_t cFree = m_acDeferredMark[m_iMarkStart];
    m_iMarkStart = (m_iMarkStart + 1) % s_cFrameMark;
    --m_cMark;
    for (int32_t i = 0; i < cFree; ++i, ++m_iDeferredFirst)
        Free(
            m_aryppvDeferred[m_iDeferredFirst / s_cDeferredPerBlock][m_iDeferredFirst % s_cDeferredPerBlock]);
    const int32_t cBlockDone = m_iDeferredFirst / s_cDeferredPerBlock;
    if (cBlockDone > 0) {
        for (int32_t i = 0; i < cBlockDone; ++i) {
            s_aryppvSpare.Append(m_aryppvDeferred[0]);
            m_aryppvDeferred.RemoveAt(0);
        }
        m_iDeferredFirst -= cBlockDone * s_cDeferredPerBlock;
        m_cDeferred -= cBlockDone * s_cDeferredPerBlock;
    }
    for (int32_t i = 0; i < m_cMark; ++i)
        m_acDeferredMark[(m_iMarkStart + i) % s_cFrameMark] -= cFree;
}

// The address tree: a red-black tree keyed by block address (null leaves are black).

void CVmRegionHeap::RotateLeft(SVmBlock *pblock)
{
    SVmBlock *pblockUp = pblock->pRight;
    pblock->pRight = pblockUp->pLeft;
    if (pblockUp->pLeft)
        pblockUp->pLeft->pParent = pblock;
    Transplant(pblock, pblockUp);
    pblockUp->pLeft = pblock;
    pblock->pParent = pblockUp;
}

void CVmRegionHeap::RotateRight(SVmBlock *pblock)
{
    SVmBlock *pblockUp = pblock->pLeft;
    pblock->pLeft = pblockUp->pRight;
    if (pblockUp->pRight)
        pblockUp->pRight->pParent = pblock;
    Transplant(pblock, pblockUp);
    pblockUp->pRight = pblock;
    pblock->pParent = pblockUp;
}

// Puts pblockNew (may be null) where pblockOld hangs from its parent.
void CVmRegionHeap::Transplant(SVmBlock *pblockOld, SVmBlock *pblockNew)
{
    SVmBlock *pblockParent = pblockOld->pParent;
    if (!pblockParent)
        m_pblockRoot = pblockNew;
    else if (pblockParent->pLeft == pblockOld)
        pblockParent->pLeft = pblockNew;
    else
        pblockParent->pRight = pblockNew;
    if (pblockNew)
        pblockNew->pParent = pblockParent;
}

void CVmRegionHeap::TreeInsert(SVmBlock *pblock)
{
    SVmBlock *pblockParent = nullptr;
    for (SVmBlock *pblockAt = m_pblockRoot; pblockAt;) {
        if (pblock->address >= pblockAt->address && pblock->address - pblockAt->address < pblockAt->cb)
            return; // inside an existing block
        pblockParent = pblockAt;
        pblockAt = pblock->address < pblockAt->address ? pblockAt->pLeft : pblockAt->pRight;
    }
    pblock->pLeft = pblock->pRight = nullptr;
    pblock->pParent = pblockParent;
    pblock->colour = 1;
    if (!pblockParent)
        m_pblockRoot = pblock;
    else if (pblock->address < pblockParent->address)
        pblockParent->pLeft = pblock;
    else
        pblockParent->pRight = pblock;

    while (pblock->pParent && pblock->pParent->colour == 1) {
        SVmBlock *pblockParentAt = pblock->pParent;
        SVmBlock *pblockGrand = pblockParentAt->pParent;
        const bool fLeft = pblockParentAt == pblockGrand->pLeft;
        SVmBlock *pblockUncle = fLeft ? pblockGrand->pRight : pblockGrand->pLeft;
        if (pblockUncle && pblockUncle->colour == 1) {
            pblockParentAt->colour = 0;
            pblockUncle->colour = 0;
            pblockGrand->colour = 1;
            pblock = pblockGrand;
            continue;
        }
        if (fLeft && pblock == pblockParentAt->pRight) {
            pblock = pblockParentAt;
            RotateLeft(pblock);
        } else if (!fLeft && pblock == pblockParentAt->pLeft) {
            pblock = pblockParentAt;
            RotateRight(pblock);
        }
        pblock->pParent->colour = 0;
        pblockGrand->colour = 1;
        if (fLeft)
            RotateRight(pblockGrand);
        else
            RotateLeft(pblockGrand);
    }
    m_pblockRoot->colour = 0;
}

void CVmRegionHeap::TreeRemove(SVmBlock *pblock)
{
    SVmBlock *pblockFix;       // the node that took the removed colour's place (may be null)
    SVmBlock *pblockFixParent; // its parent
    uint8_t colourRemoved = pblock->colour;
    if (!pblock->pLeft || !pblock->pRight) {
        pblockFix = pblock->pLeft ? pblock->pLeft : pblock->pRight;
        pblockFixParent = pblock->pParent;
        Transplant(pblock, pblockFix);
    } else {
        SVmBlock *pblockNext = pblock->pRight;
        while (pblockNext->pLeft)
            pblockNext = pblockNext->pLeft;
        colourRemoved = pblockNext->colour;
        pblockFix = pblockNext->pRight;
        if (pblockNext->pParent == pblock) {
            pblockFixParent = pblockNext;
        } else {
            pblockFixParent = pblockNext->pParent;
            Transplant(pblockNext, pblockNext->pRight);
            pblockNext->pRight = pblock->pRight;
            pblockNext->pRight->pParent = pblockNext;
        }
        Transplant(pblock, pblockNext);
        pblockNext->pLeft = pblock->pLeft;
        pblockNext->pLeft->pParent = pblockNext;
        pblockNext->colour = pblock->colour;
    }
    pblock->pLeft = pblock->pRight = pblock->pParent = nullptr;
    if (colourRemoved == 1)
        return;

    auto fBlack = [](const SVmBlock *p) { return !p || p->colour == 0; };
    while (pblockFix != m_pblockRoot && fBlack(pblockFix)) {
        const bool fLeft = pblockFix == pblockFixParent->pLeft;
        SVmBlock *pblockSibling = fLeft ? pblockFixParent->pRight : pblockFixParent->pLeft;
        if (pblockSibling->colour == 1) {
            pblockSibling->colour = 0;
            pblockFixParent->colour = 1;
            if (fLeft)
                RotateLeft(pblockFixParent);
            else
                RotateRight(pblockFixParent);
            pblockSibling = fLeft ? pblockFixParent->pRight : pblockFixParent->pLeft;
        }
        SVmBlock *pblockNear = fLeft ? pblockSibling->pLeft : pblockSibling->pRight;
        SVmBlock *pblockFar = fLeft ? pblockSibling->pRight : pblockSibling->pLeft;
        if (fBlack(pblockNear) && fBlack(pblockFar)) {
            pblockSibling->colour = 1;
            pblockFix = pblockFixParent;
            pblockFixParent = pblockFix->pParent;
            continue;
        }
        if (fBlack(pblockFar)) {
            pblockNear->colour = 0;
            pblockSibling->colour = 1;
            if (fLeft)
                RotateRight(pblockSibling);
            else
                RotateLeft(pblockSibling);
            pblockSibling = fLeft ? pblockFixParent->pRight : pblockFixParent->pLeft;
            pblockFar = fLeft ? pblockSibling->pRight : pblockSibling->pLeft;
        }
        pblockSibling->colour = pblockFixParent->colour;
        pblockFixParent->colour = 0;
        if (pblockFar)
            pblockFar->colour = 0;
        if (fLeft)
            RotateLeft(pblockFixParent);
        else
            RotateRight(pblockFixParent);
        pblockFix = m_pblockRoot;
        break;
    }
    if (pblockFix)
        pblockFix->colour = 0;
}

namespace {

// The black height of a subtree, or -1 when a rule is broken below it.
int CBlackHeight(const SVmBlock *pblock, uint64_t addressMin, uint64_t addressMax)
{
    if (!pblock)
        return 1;
    if (pblock->address < addressMin || pblock->address > addressMax)
        return -1;
    if (pblock->colour == 1 &&
        ((pblock->pLeft && pblock->pLeft->colour == 1) || (pblock->pRight && pblock->pRight->colour == 1)))
        return -1;
    if ((pblock->pLeft && pblock->pLeft->pParent != pblock) ||
        (pblock->pRight && pblock->pRight->pParent != pblock))
        return -1;
    const int cLeft = CBlackHeight(pblock->pLeft, addressMin, pblock->address);
    const int cRight = CBlackHeight(pblock->pRight, pblock->address, addressMax);
    if (cLeft < 0 || cLeft != cRight)
        return -1;
    return cLeft + (pblock->colour == 0 ? 1 : 0);
}

} // namespace

bool CVmRegionHeap::FValid() const
{
    if (m_pblockRoot && (m_pblockRoot->colour != 0 || m_pblockRoot->pParent))
        return false;
    if (CBlackHeight(m_pblockRoot, 0, ~0ull) < 0)
        return false;
    // The address order agrees with the tree's in-order walk, blocks never overlap, and
    // every free block is in the free list.
    const SVmBlock *pblock = m_pblockRoot;
    while (pblock && pblock->pLeft)
        pblock = pblock->pLeft;
    if (pblock && pblock->pPrevAddr)
        return false;
    int cFree = 0;
    for (; pblock; pblock = pblock->pNextAddr) {
        if (pblock->pNextAddr && (pblock->pNextAddr->pPrevAddr != pblock ||
                                  pblock->address + pblock->cb > pblock->pNextAddr->address))
            return false;
        if (PBlockContaining(pblock->address) != pblock)
            return false;
        cFree += pblock->kind == SVmBlock::kFree;
    }
    int cList = 0;
    for (const SVmListBlock *pblockList = m_listFree.pHead; pblockList; pblockList = pblockList->pNextList) {
        if (pblockList->kind != SVmBlock::kFree)
            return false;
        ++cList;
    }
    return cList == cFree;
}
