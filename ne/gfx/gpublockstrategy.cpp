#include "ne/gfx/gpublockstrategy.h"

#include <cstring>

namespace {

uint64_t RoundUp(uint64_t cb, uint64_t cbAlign)
{
    return cbAlign > 1 ? (cb + cbAlign - 1) / cbAlign * cbAlign : cb;
}

void ChainSpare(CGpuBlockStrategy::SPool *ppool, CGpuBlockStrategy::SChunk *pchunk)
{
    for (CGpuBlockStrategy::SNode &node : pchunk->anode) {
        node.pnodeNext = ppool->pnodeSpare;
        ppool->pnodeSpare = &node;
    }
}

} // namespace

CGpuBlockStrategy::SPool *CGpuBlockStrategy::CreatePool(uint64_t cb, uint32_t cbAlign)
{
    auto *ppool = new SPool{};
    ChainSpare(ppool, &ppool->chunk);
    ppool->cbTotal = RoundUp(cb, cbAlign);
    SNode *pnode = PNewNode(ppool);
    pnode->cb = uint32_t(ppool->cbTotal);
    ppool->pnodeFirst = pnode;
    ppool->pnodeFreeHead = pnode;
    return ppool;
}

void CGpuBlockStrategy::DestroyPool(SPool *ppool)
{
    if (!ppool)
        return;
    for (SChunk *pchunk = ppool->pchunkMore; pchunk;) {
        SChunk *pchunkNext = pchunk->pchunkNext;
        delete pchunk;
        pchunk = pchunkNext;
    }
    delete ppool;
}

CGpuBlockStrategy::SNode *CGpuBlockStrategy::PNewNode(SPool *ppool)
{
    if (!ppool->pnodeSpare) {
        auto *pchunk = new SChunk;
        pchunk->pchunkNext = ppool->pchunkMore;
        ppool->pchunkMore = pchunk;
        ChainSpare(ppool, pchunk);
    }
    SNode *pnode = ppool->pnodeSpare;
    ppool->pnodeSpare = pnode->pnodeNext;
    std::memset(static_cast<void *>(pnode), 0, sizeof(*pnode));
    return pnode;
}

void CGpuBlockStrategy::SpareNode(SPool *ppool, SNode *pnode)
{
    pnode->pnodeNext = ppool->pnodeSpare;
    ppool->pnodeSpare = pnode;
}

void CGpuBlockStrategy::InsertFree(SPool *ppool, SNode *pnode)
{
    // Before the first larger node: equal sizes keep their order, the new one after them.
    SNode *pnodePrev = nullptr;
    SNode *pnodeAt = ppool->pnodeFreeHead;
    while (pnodeAt && pnodeAt->cb <= pnode->cb) {
        pnodePrev = pnodeAt;
        pnodeAt = pnodeAt->pnodeNextFree;
    }
    pnode->pnodePrevFree = pnodePrev;
    pnode->pnodeNextFree = pnodeAt;
    if (pnodeAt)
        pnodeAt->pnodePrevFree = pnode;
    if (pnodePrev)
        pnodePrev->pnodeNextFree = pnode;
    else
        ppool->pnodeFreeHead = pnode;
}

void CGpuBlockStrategy::UnlinkFree(SPool *ppool, SNode *pnode)
{
    if (pnode->pnodePrevFree)
        pnode->pnodePrevFree->pnodeNextFree = pnode->pnodeNextFree;
    else
        ppool->pnodeFreeHead = pnode->pnodeNextFree;
    if (pnode->pnodeNextFree)
        pnode->pnodeNextFree->pnodePrevFree = pnode->pnodePrevFree;
    pnode->pnodeNextFree = nullptr;
    pnode->pnodePrevFree = nullptr;
}

bool CGpuBlockStrategy::FitsInto(uint64_t cbExisting, uint32_t cbAlignExisting, uint64_t cb,
                                 uint32_t cbAlign) const
{
    return RoundUp(cb, cbAlign) <= RoundUp(cbExisting, cbAlignExisting);
}

uint64_t CGpuBlockStrategy::Allocate(SPool *ppool, uint64_t cb, uint32_t cbAlign, SNode **ppnode)
{
    if (!ppool->pnodeFreeHead || cbAlign == 0)
        return s_ibFail;
    const uint64_t cbRounded = RoundUp(cb, cbAlign);
    SNode *pnode = ppool->pnodeFreeHead;
    uint32_t cbPad = 0;
    for (; pnode; pnode = pnode->pnodeNextFree) {
        cbPad = uint32_t((cbAlign - pnode->ib % cbAlign) % cbAlign);
        if (pnode->cb >= cbPad && pnode->cb - cbPad >= cbRounded)
            break;
    }
    if (!pnode || cbRounded == 0)
        return s_ibFail;
    UnlinkFree(ppool, pnode);
    if (cbPad) {
        // A free node's neighbour before it is always allocated (free neighbours merge): it
        // takes the padding and gives it back when this node is freed.
        SNode *pnodePrev = pnode->pnodePrev;
        pnodePrev->cb += cbPad;
        pnodePrev->cbPadding += cbPad;
        ppool->cbUsed += cbPad;
        pnode->ib += cbPad;
        pnode->cb -= cbPad;
    }
    if (pnode->cb > cbRounded) {
        SNode *pnodeRest = PNewNode(ppool);
        pnodeRest->cb = uint32_t(pnode->cb - cbRounded);
        pnodeRest->ib = uint32_t(pnode->ib + cbRounded);
        pnodeRest->pnodePrev = pnode;
        pnodeRest->pnodeNext = pnode->pnodeNext;
        if (pnode->pnodeNext)
            pnode->pnodeNext->pnodePrev = pnodeRest;
        pnode->pnodeNext = pnodeRest;
        pnode->cb = uint32_t(cbRounded);
        InsertFree(ppool, pnodeRest);
    }
    ++ppool->cAlloc;
    ppool->cbUsed += pnode->cb;
    pnode->cRef = 1;
    pnode->cbAlign = cbAlign;
    if (ppnode)
        *ppnode = pnode;
    return pnode->ib;
}

bool CGpuBlockStrategy::Free(SPool *ppool, SNode *pnode)
{
    if (!pnode || pnode->cRef == 0)
        return false;
    if (--pnode->cRef != 0)
        return false;
    --ppool->cAlloc;
    ppool->cbUsed -= pnode->cb;
    pnode->cbPadding = 0;
    SNode *pnodePrev = pnode->pnodePrev;
    if (pnodePrev && pnodePrev->cRef == 0) {
        UnlinkFree(ppool, pnodePrev);
        pnodePrev->cb += pnode->cb;
        pnodePrev->pnodeNext = pnode->pnodeNext;
        if (pnode->pnodeNext)
            pnode->pnodeNext->pnodePrev = pnodePrev;
        SpareNode(ppool, pnode);
        pnode = pnodePrev;
    }
    SNode *pnodeNext = pnode->pnodeNext;
    if (pnodeNext && pnodeNext->cRef == 0) {
        UnlinkFree(ppool, pnodeNext);
        pnode->cb += pnodeNext->cb;
        pnode->pnodeNext = pnodeNext->pnodeNext;
        if (pnodeNext->pnodeNext)
            pnodeNext->pnodeNext->pnodePrev = pnode;
        SpareNode(ppool, pnodeNext);
    }
    pnodePrev = pnode->pnodePrev;
    if (pnodePrev && pnodePrev->cRef != 0 && pnodePrev->cbPadding) {
        const uint32_t cbPad = pnodePrev->cbPadding;
        pnodePrev->cb -= cbPad;
        pnode->ib -= cbPad;
        pnode->cb += cbPad;
        ppool->cbUsed -= cbPad;
        pnodePrev->cbPadding = 0;
    }
    InsertFree(ppool, pnode);
    return true;
}

void CGpuBlockStrategy::AddRef(SPool *, SNode *pnode)
{
    ++pnode->cRef;
}

uint32_t CGpuBlockStrategy::RefCount(const SPool *, const SNode *pnode) const
{
    return pnode->cRef;
}

void CGpuBlockStrategy::SetUserData(SPool *, SNode *pnode, uint64_t user)
{
    pnode->user = user;
}

bool CGpuBlockStrategy::IsEmpty(const SPool *ppool) const
{
    return ppool->pnodeFirst->cRef == 0 && !ppool->pnodeFirst->pnodeNext;
}

std::vector<CGpuBlockStrategy::SRange> CGpuBlockStrategy::ListRanges(const SPool *ppool) const
{
    std::vector<SRange> arange;
    for (const SNode *pnode = ppool->pnodeFirst; pnode; pnode = pnode->pnodeNext) {
        const uint64_t fAllocated = pnode->cRef != 0;
        if (!arange.empty() && arange.back().fAllocated == fAllocated)
            arange.back().ibEnd = uint64_t(pnode->ib) + pnode->cb;
        else
            arange.push_back({pnode->ib, uint64_t(pnode->ib) + pnode->cb, fAllocated});
    }
    return arange;
}

std::vector<CGpuBlockStrategy::SAllocation> CGpuBlockStrategy::ListAllocations(const SPool *ppool) const
{
    std::vector<SAllocation> aalloc;
    aalloc.reserve(size_t(ppool->cAlloc));
    for (const SNode *pnode = ppool->pnodeFirst; pnode; pnode = pnode->pnodeNext)
        if (pnode->cRef != 0)
            aalloc.push_back(
                {uint64_t(pnode->cb - pnode->cbPadding) << 20 | (pnode->cbAlign & 0xfffff), pnode->user});
    return aalloc;
}
