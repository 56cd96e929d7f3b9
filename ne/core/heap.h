#pragma once

#include <cstddef>
#include <cstdint>

// Heap objects, the default heap "CRT" on mimalloc and the allocator interface.
// Any thread may allocate and free; the default heap takes no lock of its own.
// Global operator new and delete (every form) go to the default heap.

class CHeap
{
public:
    CHeap() = default;

    // Stores the name and goes live; a second call does nothing.
    void Init(const char *pszName);
    // Clears the name and the live flag (the default heap's exit handler).
    void Shutdown();

    void *PvAlloc(uint64_t cb, uint64_t cbAlign);
    void *PvRealloc(void *pv, uint64_t cb, uint64_t cbAlign);
    // Blocks always go back to mimalloc, live or not: a block of this heap
    // must never reach another allocator's free, and late frees during exit
    // are as safe as any other.
    void Free(void *pv);

    const char *m_pszName = nullptr; // static text
    uint8_t m_fLive = 0;             // 1 from Init until shutdown
};

// The default heap, created on first use and never null.
CHeap *PHeapCrt();

struct SAllocDesc
{
    uint64_t cb;      // bytes
    uint64_t cbAlign; // a power of two
};

class IAllocator
{
public:
    // Null for size 0.
    virtual void *PvAllocDesc(const SAllocDesc *pdesc);
    // Size 0 frees and returns null; a null old block allocates.
    virtual void *PvRealloc(const SAllocDesc *pdesc, void *pvOld);
    virtual void Free(void *pv);
    virtual ~IAllocator() = default;
    virtual void *PvAllocRaw(uint64_t cb, uint64_t cbAlign) = 0;
    virtual void *PvReallocRaw(void *pvOld, uint64_t cb, uint64_t cbAlign) = 0;
    virtual void FreeRaw(void *pv) = 0;

    static void *PvCopy(IAllocator *palloc, const SAllocDesc *pdesc, const void *pvSrc);
    // Null for a null text.
    static char *PszDup(IAllocator *palloc, const char *psz);
};

// The default heap as an allocator object.
IAllocator *PAllocatorCrt();

// The one free function of the engine; null is allowed.
void MemFree(void *pv);
// At least 4 bytes.
void *PvAllocAligned(uint64_t cb, uint64_t cbAlign);
// Null for size 0.
void *PvAllocDesc(const SAllocDesc *pdesc);

// Aligned 16.
void *PvAllocFrom(uint64_t cb, IAllocator *palloc);
void *PvAllocFromMin4(uint64_t cb, IAllocator *palloc);
void *PvAllocZeroedFrom(IAllocator *palloc, const SAllocDesc *pdesc);

// Callback tables of other components; the context is ignored.
void *PvAllocCallback(void *pvContext, uint64_t cb);
void FreeCallback(void *pvContext, void *pv);
void *PvAllocAlignedCallback(uint64_t cb, uint64_t cbAlign);

// Allocation failure of a container cannot be handed back to its callers,
// which treat the default heap as infallible: stop with a message instead.
[[noreturn]] void FatalOutOfMemory(uint64_t cb, const char *pszWhat = nullptr);
