#include "ne/core/allocstack.h"

#include <new>
#include <utility>

namespace {

constexpr uint64_t s_cbAlignReserve = 16;
constexpr uint64_t s_cbReserveProbe = 4;

// Owned by its thread; null until first use and again after the stack is destroyed.
thread_local CAllocStack *t_pAllocStack = nullptr;

void DestroyThreadStack(CAllocStack *pstack)
{
    t_pAllocStack = nullptr;
    delete pstack;
}

} // namespace

CAllocLinear::~CAllocLinear()
{
    FreeBlocks();
}

void *CAllocLinear::PvAllocRaw(uint64_t cb, uint64_t cbAlign)
{
    if (cbAlign == 0)
        cbAlign = 1;
    for (;;) {
        if (m_iBlockCur >= m_aryBlock.C()) {
            uint64_t cbNew = cb > m_cbBlock ? cb : m_cbBlock;
            uint8_t *pbNew = static_cast<uint8_t *>(PHeapCrt()->PvAlloc(cbNew, cbAlign));
            // Callers never test scratch memory; going on with a null would corrupt.
            if (!pbNew)
                FatalOutOfMemory(cbNew, "scratch block");
            m_aryBlock.Append({pbNew, pbNew + cbNew, pbNew});
            m_iBlockCur = m_aryBlock.C() - 1;
        }
        SAllocBlock *pblock = &m_aryBlock[m_iBlockCur];
        uintptr_t uCur = reinterpret_cast<uintptr_t>(pblock->pbCur);
        uintptr_t uAligned = (uCur + (cbAlign - 1)) & ~uintptr_t(cbAlign - 1);
        uintptr_t uEnd = reinterpret_cast<uintptr_t>(pblock->pbEnd);
        if (uAligned >= uCur && uAligned <= uEnd && cb <= uEnd - uAligned) {
            pblock->pbCur = reinterpret_cast<uint8_t *>(uAligned + cb);
            return reinterpret_cast<void *>(uAligned);
        }
        // The rest of this block waits for a pop or a rewind.
        ++m_iBlockCur;
    }
}

void *CAllocLinear::PvReallocRaw(void *, uint64_t, uint64_t)
{
    return nullptr;
}

void CAllocLinear::FreeRaw(void *) {}

void CAllocLinear::RewindAll()
{
    for (SAllocBlock &block : m_aryBlock)
        block.pbCur = block.pbBase;
    m_iBlockCur = 0;
}

void CAllocLinear::FreeBlocks()
{
    for (SAllocBlock &block : m_aryBlock)
        MemFree(block.pbBase);
    m_aryBlock.m_c = 0;
    m_iBlockCur = 0;
}

void CAllocLinear::Swap(CAllocLinear *palloc)
{
    std::swap(m_memk, palloc->m_memk);
    m_aryBlock.Swap(palloc->m_aryBlock);
    std::swap(m_iBlockCur, palloc->m_iBlockCur);
}

CAllocStack::CAllocStack()
{
    m_memk = MEMK_CAllocStack;
    m_cbBlock = s_cbBlockStack;
}

CAllocStack::~CAllocStack() = default;

SAllocMark *CAllocStack::PushMark()
{
    ++m_cRef;
    uint64_t pbCur = 0;
    if (m_iBlockCur < m_aryBlock.C())
        pbCur = reinterpret_cast<uint64_t>(m_aryBlock[m_iBlockCur].pbCur);
    return &m_aryMark.Append({m_iBlockCur, pbCur});
}

void CAllocStack::PopMark()
{
    if (m_aryMark.C() == 0)
        return; // unbalanced pop: no frame to close
    const SAllocMark mark = m_aryMark[m_aryMark.C() - 1];
    if (mark.iBlock < m_aryBlock.C()) {
        for (int iBlock = mark.iBlock + 1; iBlock <= m_iBlockCur && iBlock < m_aryBlock.C(); ++iBlock)
            m_aryBlock[iBlock].pbCur = m_aryBlock[iBlock].pbBase;
        SAllocBlock *pblock = &m_aryBlock[mark.iBlock];
        pblock->pbCur = mark.pbCur ? reinterpret_cast<uint8_t *>(mark.pbCur) : pblock->pbBase;
        m_iBlockCur = mark.iBlock;
        // Keep only the blocks that existed at the push, freeing the last first.
        while (m_aryBlock.C() > mark.iBlock + 1)
            MemFree(m_aryBlock[--m_aryBlock.m_c].pbBase);
    }
    --m_aryMark.m_c;
    // Only the thread's own stack dies with its last frame; an embedded one stays.
    if (--m_cRef == 0 && this == t_pAllocStack)
        DestroyThreadStack(this);
}

SAllocMark *CAllocStack::PMarkTop()
{
    return m_aryMark.C() ? &m_aryMark[m_aryMark.C() - 1] : nullptr;
}

CAllocStack *PAllocStack()
{
    // Every caller needs its stack to go on: running out of memory here ends the process.
    if (!t_pAllocStack) {
        t_pAllocStack = new (std::nothrow) CAllocStack();
        if (!t_pAllocStack)
            FatalOutOfMemory(sizeof(CAllocStack), "scratch stack");
    }
    return t_pAllocStack;
}

void AllocStackRetain(int cbBlock)
{
    CAllocStack *pstack = PAllocStack();
    ++pstack->m_cRef;
    pstack->m_cbBlock = cbBlock > 0 ? uint64_t(cbBlock) : CAllocStack::s_cbBlockStack;
}

void AllocStackRetainReserved(int cbFirst, int cbLater)
{
    AllocStackRetain(cbLater);
    CAllocStack *pstack = t_pAllocStack;
    if (!pstack)
        return;
    uint64_t cbBlockLater = pstack->m_cbBlock;
    // A frame around one tiny allocation leaves the first block behind, empty.
    pstack->PushMark();
    pstack->m_cbBlock = cbFirst > 0 ? uint64_t(cbFirst) : cbBlockLater;
    pstack->PvAllocRaw(s_cbReserveProbe, s_cbAlignReserve);
    pstack->m_cbBlock = cbBlockLater;
    pstack->PopMark();
}

void AllocStackRelease()
{
    CAllocStack *pstack = t_pAllocStack;
    if (!pstack || pstack->m_cRef <= 0)
        return;
    if (--pstack->m_cRef == 0)
        DestroyThreadStack(pstack);
}
