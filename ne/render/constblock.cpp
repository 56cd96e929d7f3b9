#include "ne/render/constblock.h"

#include "ne/render/commandcontext.h"
#include "ne/render/gpujob.h"

#include <cstring>
#include <new>

namespace {

alignas(kcbConstBlockAlign) const unsigned char s_abEmpty[kcbConstBlockAlign] = {};

// Per-frame upload memory; the headless GPU reads it at its CPU address.
void AllocFrameBlock(SConstBlock *pblock, uint32_t cb)
{
    const uint32_t cbRounded = CbConstBlockRounded(cb);
    uint32_t ib = 0;
    void *pv = cbRounded ? PvAllocUploadRing(cbRounded, &ib) : nullptr;
    pblock->m_pv = pv;
    pblock->m_range.Set(uint64_t(uintptr_t(pv)), pv ? cbRounded : 0);
}

void UploadBlock(SConstBlock *pblock)
{
    const uint32_t cb = pblock->m_range.CountOrSize();
    uint32_t ib = 0;
    void *pv = pblock->m_pv && cb ? PvAllocUploadRing(cb, &ib) : nullptr;
    if (pv)
        std::memcpy(pv, pblock->m_pv, cb);
    pblock->m_range.WriteKey48(uint64_t(uintptr_t(pv)));
}

bool FFloatsDiffer(float a, float b)
{
    // Neither a NaN nor a change of zero's sign counts as a change.
    return a < b || a > b;
}

} // namespace

uint32_t CbConstBlockRounded(uint32_t cb)
{
    if (cb > kcbConstBlockMax)
        return 0;
    return (cb + kcbConstBlockAlign - 1) / kcbConstBlockAlign * kcbConstBlockAlign;
}

void AllocConstantBlock(SConstBlock *pblock, CCommandContext *, uint32_t cb)
{
    AllocFrameBlock(pblock, cb);
}

void AllocConstantBlockCompute(SConstBlock *pblock, CCommandContext *, uint32_t cb)
{
    AllocFrameBlock(pblock, cb);
}

void AllocConstantBlockPersistent(SConstBlock *pblock, uint32_t cb)
{
    const uint32_t cbRounded = CbConstBlockRounded(cb);
    // On the placement boundary itself, so the block can be copied or bound as it lies.
    void *pv = cbRounded ? ::operator new(size_t(cbRounded), std::align_val_t(kcbConstBlockAlign), std::nothrow)
                         : nullptr;
    if (pv)
        std::memset(pv, 0, cbRounded);
    pblock->m_pv = pv;
    pblock->m_range.Set(0, pv ? cbRounded : 0);
}

void UploadConstantBlock(SConstBlock *pblock, CCommandContext *)
{
    UploadBlock(pblock);
}

void UploadConstantBlockCompute(SConstBlock *pblock, CCommandContext *)
{
    UploadBlock(pblock);
}

void BindConstantBlock(const SConstBlock *pblock, uint32_t stage, uint32_t slot, CCommandContext *pctx)
{
    pctx->SetConstantBuffers(stage, slot, &pblock->m_range, 1);
}

void BindConstantBlockCompute(const SConstBlock *pblock, uint32_t slot, CCommandContext *pctx)
{
    pctx->SetConstantBuffers(0, slot, &pblock->m_range, 1);
}

void FreeOwnedArray(SConstBlock *pblock)
{
    if (pblock->m_pv && pblock->m_pv != s_abEmpty)
        ::operator delete(pblock->m_pv, std::align_val_t(kcbConstBlockAlign));
    *pblock = SConstBlock{};
}

const SConstBlock &EmptyConstantBlock()
{
    static const SConstBlock s_block = [] {
        SConstBlock block;
        block.m_pv = const_cast<unsigned char *>(s_abEmpty);
        block.m_range.Set(uint64_t(uintptr_t(s_abEmpty)), kcbConstBlockAlign);
        return block;
    }();
    return s_block;
}

void SetConstantFloats(SConstStaging *pstaging, uint32_t iWord, const float *afl, uint32_t c)
{
    for (uint32_t i = 0; i < c && iWord + i < SConstStaging::s_cWord; ++i) {
        float flOld;
        std::memcpy(&flOld, &pstaging->m_aw[iWord + i], sizeof(flOld));
        if (!FFloatsDiffer(afl[i], flOld))
            continue;
        std::memcpy(&pstaging->m_aw[iWord + i], &afl[i], sizeof(float));
        pstaging->m_fDirty = 1;
    }
}

void SetConstantInts(SConstStaging *pstaging, uint32_t iWord, const int32_t *an, uint32_t c)
{
    for (uint32_t i = 0; i < c && iWord + i < SConstStaging::s_cWord; ++i) {
        if (pstaging->m_aw[iWord + i] == uint32_t(an[i]))
            continue;
        pstaging->m_aw[iWord + i] = uint32_t(an[i]);
        pstaging->m_fDirty = 1;
    }
}
