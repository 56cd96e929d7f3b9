#include "ne/core/heap.h"

#include "ne/core/memprofile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mimalloc.h>
#include <new>

namespace {

constexpr uint64_t s_cbAlignDefault = 16;
constexpr uint64_t s_cbMin = 4;

uint64_t CbAtLeastMin(uint64_t cb)
{
    return cb < s_cbMin ? s_cbMin : cb;
}

void ShutdownHeapCrt()
{
    PHeapCrt()->Shutdown();
}

CHeap *PHeapCrtCreate()
{
    // Fixes the process's memory profile on the spot; the value is not needed here.
    (void)MemProfileCategoryBudget();
    static CHeap s_heap;
    s_heap.Init("CRT");
    std::atexit(ShutdownHeapCrt);
    return &s_heap;
}

// The default heap behind the allocator interface; the interface's own
// operations give the size-0 and null rules.
class CAllocatorCrt final : public IAllocator
{
public:
    void *PvAllocRaw(uint64_t cb, uint64_t cbAlign) override { return PHeapCrt()->PvAlloc(cb, cbAlign); }
    void *PvReallocRaw(void *pvOld, uint64_t cb, uint64_t cbAlign) override
    {
        return PHeapCrt()->PvRealloc(pvOld, cb, cbAlign);
    }
    void FreeRaw(void *pv) override { MemFree(pv); }
};

// Constant-initialised: usable from any static initialiser.
constinit CAllocatorCrt s_allocatorCrt;

void *PvNewOrDie(uint64_t cb, uint64_t cbAlign)
{
    void *pv = PvAllocAligned(cb, cbAlign);
    if (!pv)
        FatalOutOfMemory(cb, "operator new");
    return pv;
}

uint64_t CbAlignNew(std::align_val_t al)
{
    uint64_t cbAlign = uint64_t(al);
    return cbAlign < s_cbAlignDefault ? s_cbAlignDefault : cbAlign;
}

} // namespace

void CHeap::Init(const char *pszName)
{
    if (m_fLive)
        return;
    m_pszName = pszName;
    m_fLive = 1;
}

void CHeap::Shutdown()
{
    m_pszName = nullptr;
    m_fLive = 0;
}

void *CHeap::PvAlloc(uint64_t cb, uint64_t cbAlign)
{
    // The library's plain aligned call takes a power-of-two size of at least the alignment as
    // aligned by its size class, which its pages do not always keep (256 bytes at 256 came back
    // on a 128-byte boundary); the offset form checks the address it hands out.
    return mi_malloc_aligned_at(cb, cbAlign, 0);
}

void *CHeap::PvRealloc(void *pv, uint64_t cb, uint64_t cbAlign)
{
    return mi_realloc_aligned(pv, cb, cbAlign);
}

void CHeap::Free(void *pv)
{
    mi_free(pv);
}

CHeap *PHeapCrt()
{
    static CHeap *const s_pheap = PHeapCrtCreate();
    return s_pheap;
}

void *IAllocator::PvAllocDesc(const SAllocDesc *pdesc)
{
    if (pdesc->cb == 0)
        return nullptr;
    return PvAllocRaw(pdesc->cb, pdesc->cbAlign);
}

void *IAllocator::PvRealloc(const SAllocDesc *pdesc, void *pvOld)
{
    if (pdesc->cb == 0) {
        Free(pvOld);
        return nullptr;
    }
    if (!pvOld)
        return PvAllocDesc(pdesc);
    return PvReallocRaw(pvOld, pdesc->cb, pdesc->cbAlign);
}

void IAllocator::Free(void *pv)
{
    if (pv)
        FreeRaw(pv);
}

void *IAllocator::PvCopy(IAllocator *palloc, const SAllocDesc *pdesc, const void *pvSrc)
{
    void *pv = palloc->PvAllocDesc(pdesc);
    if (pv)
        std::memcpy(pv, pvSrc, pdesc->cb);
    return pv;
}

char *IAllocator::PszDup(IAllocator *palloc, const char *psz)
{
    if (!psz)
        return nullptr;
    SAllocDesc desc = {std::strlen(psz) + 1, s_cbAlignDefault};
    return static_cast<char *>(PvCopy(palloc, &desc, psz));
}

IAllocator *PAllocatorCrt()
{
    return &s_allocatorCrt;
}

void MemFree(void *pv)
{
    PHeapCrt()->Free(pv);
}

void *PvAllocAligned(uint64_t cb, uint64_t cbAlign)
{
    return PHeapCrt()->PvAlloc(CbAtLeastMin(cb), cbAlign);
}

void *PvAllocDesc(const SAllocDesc *pdesc)
{
    if (pdesc->cb == 0)
        return nullptr;
    return PHeapCrt()->PvAlloc(pdesc->cb, pdesc->cbAlign);
}

void *PvAllocFrom(uint64_t cb, IAllocator *palloc)
{
    SAllocDesc desc = {cb, s_cbAlignDefault};
    return palloc->PvAllocDesc(&desc);
}

void *PvAllocFromMin4(uint64_t cb, IAllocator *palloc)
{
    return PvAllocFrom(CbAtLeastMin(cb), palloc);
}

void *PvAllocZeroedFrom(IAllocator *palloc, const SAllocDesc *pdesc)
{
    void *pv = palloc->PvAllocDesc(pdesc);
    if (pv)
        std::memset(pv, 0, pdesc->cb);
    return pv;
}

void *PvAllocCallback(void *, uint64_t cb)
{
    return PvAllocAligned(cb, s_cbAlignDefault);
}

void FreeCallback(void *, void *pv)
{
    MemFree(pv);
}

void *PvAllocAlignedCallback(uint64_t cb, uint64_t cbAlign)
{
    SAllocDesc desc = {cb, cbAlign};
    return PvAllocDesc(&desc);
}

// Every standard form of the global allocation functions lands on the
// default heap, so no block of it can ever reach another allocator's free.
// The throwing forms end the process when memory runs out: the compiler
// assumes they never return null, so a null would run a constructor on it.

void *operator new(std::size_t cb)
{
    return PvNewOrDie(cb, s_cbAlignDefault);
}

void *operator new[](std::size_t cb)
{
    return PvNewOrDie(cb, s_cbAlignDefault);
}

void *operator new(std::size_t cb, std::align_val_t al)
{
    return PvNewOrDie(cb, CbAlignNew(al));
}

void *operator new[](std::size_t cb, std::align_val_t al)
{
    return PvNewOrDie(cb, CbAlignNew(al));
}

void *operator new(std::size_t cb, const std::nothrow_t &) noexcept
{
    return PvAllocAligned(cb, s_cbAlignDefault);
}

void *operator new[](std::size_t cb, const std::nothrow_t &) noexcept
{
    return PvAllocAligned(cb, s_cbAlignDefault);
}

void *operator new(std::size_t cb, std::align_val_t al, const std::nothrow_t &) noexcept
{
    return PvAllocAligned(cb, CbAlignNew(al));
}

void *operator new[](std::size_t cb, std::align_val_t al, const std::nothrow_t &) noexcept
{
    return PvAllocAligned(cb, CbAlignNew(al));
}

void operator delete(void *pv) noexcept
{
    MemFree(pv);
}

void operator delete[](void *pv) noexcept
{
    MemFree(pv);
}

void operator delete(void *pv, std::size_t) noexcept
{
    MemFree(pv);
}

void operator delete[](void *pv, std::size_t) noexcept
{
    MemFree(pv);
}

void operator delete(void *pv, std::align_val_t) noexcept
{
    MemFree(pv);
}

void operator delete[](void *pv, std::align_val_t) noexcept
{
    MemFree(pv);
}

void operator delete(void *pv, std::size_t, std::align_val_t) noexcept
{
    MemFree(pv);
}

void operator delete[](void *pv, std::size_t, std::align_val_t) noexcept
{
    MemFree(pv);
}

void operator delete(void *pv, const std::nothrow_t &) noexcept
{
    MemFree(pv);
}

void operator delete[](void *pv, const std::nothrow_t &) noexcept
{
    MemFree(pv);
}

void operator delete(void *pv, std::align_val_t, const std::nothrow_t &) noexcept
{
    MemFree(pv);
}

void operator delete[](void *pv, std::align_val_t, const std::nothrow_t &) noexcept
{
    MemFree(pv);
}

void FatalOutOfMemory(uint64_t cb, const char *pszWhat)
{
    std::fprintf(stderr, "out of memory: %llu bytes for %s\n", static_cast<unsigned long long>(cb),
                 pszWhat ? pszWhat : "an allocation");
    std::fflush(stderr);
    std::abort();
}
