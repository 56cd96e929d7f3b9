#pragma once

#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/core/memk.h"

#include <cstdint>

// Block-chained bump allocator. Individual frees do nothing; memory comes
// back only by rewinding (CAllocLinear) or by popping a mark (CAllocStack).
// Owned by one thread; no lock.

struct SAllocBlock
{
    uint8_t *pbBase;
    uint8_t *pbEnd; // one past the block
    uint8_t *pbCur; // next free byte
};

struct SAllocMark
{
    int iBlock;     // block current at the push
    uint64_t pbCur; // that block's cursor at the push, 0 when there was no block
};

class CAllocLinear : public IAllocator
{
public:
    static constexpr uint64_t s_cbBlockDefault = 0x4000;

    CAllocLinear() = default;
    ~CAllocLinear() override;
    CAllocLinear(const CAllocLinear &) = delete;
    CAllocLinear &operator=(const CAllocLinear &) = delete;

    void *PvAllocRaw(uint64_t cb, uint64_t cbAlign) override;
    // Always null: callers allocate and copy instead.
    void *PvReallocRaw(void *pvOld, uint64_t cb, uint64_t cbAlign) override;
    void FreeRaw(void *pv) override;

    // Every block's cursor back to its base; the blocks stay.
    void RewindAll();
    void FreeBlocks();
    // Exchanges category, blocks and current block; block sizes stay.
    void Swap(CAllocLinear *palloc);

    memk m_memk = MEMK_Alloc;
    CAry<SAllocBlock> m_aryBlock{MEMK_Alloc};
    int m_iBlockCur = 0;                   // the block allocations are taken from
    uint64_t m_cbBlock = s_cbBlockDefault; // minimum size of a new block
};

// The calling thread's scratch stack: PushMark opens a frame, PopMark closes
// the innermost one and reclaims everything allocated since. Reached only
// through its thread's pointer (PAllocStack).
class CAllocStack : public CAllocLinear
{
public:
    static constexpr uint64_t s_cbBlockStack = 0x8000;

    CAllocStack();
    ~CAllocStack() override;

    SAllocMark *PushMark();
    // When the nesting count drops to 0 this destroys the thread's stack.
    void PopMark();
    // The innermost mark, null when no frame is open.
    SAllocMark *PMarkTop();
    // Open frames; the innermost one's depth is CMark() - 1.
    int CMark() const { return m_aryMark.C(); }

    int m_cRef = 0; // open frames plus retains
    CAry<SAllocMark> m_aryMark{MEMK_Alloc};
};

// The calling thread's stack, created on first use; never null.
CAllocStack *PAllocStack();

// A frame on the calling thread's stack for the lifetime of this object. Declared before the
// scratch arrays of its scope, it closes after they are gone, on every path out of the scope.
class CAllocStackFrame
{
public:
    CAllocStackFrame() : m_pstack(PAllocStack()) { m_pstack->PushMark(); }
    ~CAllocStackFrame() { m_pstack->PopMark(); }
    CAllocStackFrame(const CAllocStackFrame &) = delete;
    CAllocStackFrame &operator=(const CAllocStackFrame &) = delete;

    CAllocStack *PStack() const { return m_pstack; }

private:
    CAllocStack *m_pstack;
};

// A reference on the thread's stack without a frame; cbBlock <= 0 means 0x8000.
void AllocStackRetain(int cbBlock);
// Retains and gives the stack one empty first block of cbFirst bytes; later blocks are cbLater bytes.
void AllocStackRetainReserved(int cbFirst, int cbLater);
void AllocStackRelease();
