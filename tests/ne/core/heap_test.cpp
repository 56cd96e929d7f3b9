#include "ne/core/heap.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <mimalloc.h>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

bool FAligned(const void *pv, uint64_t cbAlign)
{
    return reinterpret_cast<uintptr_t>(pv) % cbAlign == 0;
}

struct SVisit
{
    const void *pvWanted;
    bool fFound;
};

bool FVisitBlock(const mi_heap_t *, const mi_heap_area_t *, void *pvBlock, size_t, void *pvArg)
{
    SVisit *pvisit = static_cast<SVisit *>(pvArg);
    if (pvBlock == pvisit->pvWanted)
        pvisit->fFound = true;
    return true;
}

// Whether mimalloc still counts the block as in use on this thread's heap.
bool FBlockInUse(const void *pv)
{
    mi_collect(false);
    SVisit visit = {pv, false};
    mi_heap_visit_blocks(mi_heap_get_default(), true, FVisitBlock, &visit);
    return visit.fFound;
}

// Records what reaches the raw operations.
class CRecordingAllocator final : public IAllocator
{
public:
    void *PvAllocRaw(uint64_t cb, uint64_t cbAlign) override
    {
        ++m_cAlloc;
        return PvAllocAligned(cb, cbAlign);
    }
    void *PvReallocRaw(void *pvOld, uint64_t cb, uint64_t cbAlign) override
    {
        ++m_cRealloc;
        return PHeapCrt()->PvRealloc(pvOld, cb, cbAlign);
    }
    void FreeRaw(void *pv) override
    {
        ++m_cFree;
        MemFree(pv);
    }

    int m_cAlloc = 0;
    int m_cRealloc = 0;
    int m_cFree = 0;
};

} // namespace

TEST(Heap, DefaultHeapIsLiveAndNamedCrt)
{
    CHeap *pheap = PHeapCrt();
    ASSERT_NE(pheap, nullptr);
    EXPECT_EQ(pheap, PHeapCrt());
    EXPECT_STREQ(pheap->m_pszName, "CRT");
    EXPECT_EQ(pheap->m_fLive, 1);
}

TEST(Heap, InitTwiceKeepsTheFirstName)
{
    CHeap heap;
    EXPECT_EQ(heap.m_fLive, 0);
    EXPECT_EQ(heap.m_pszName, nullptr);
    heap.Init("Wwise Heap");
    heap.Init("Other");
    EXPECT_STREQ(heap.m_pszName, "Wwise Heap");
    EXPECT_EQ(heap.m_fLive, 1);
    heap.Shutdown();
    EXPECT_EQ(heap.m_fLive, 0);
    EXPECT_EQ(heap.m_pszName, nullptr);
}

TEST(Heap, FreeAfterShutdownStillReturnsTheBlockToMimalloc)
{
    CHeap heap;
    heap.Init("Test");
    void *pv = heap.PvAlloc(48, 16);
    ASSERT_NE(pv, nullptr);
    ASSERT_TRUE(FBlockInUse(pv));
    heap.Shutdown();
    heap.Free(pv);
    EXPECT_FALSE(FBlockInUse(pv));
}

TEST(Heap, OperatorNewOfZeroGivesDistinctAlignedBlocks)
{
    std::set<void *> setpv;
    std::vector<void *> apv;
    for (int i = 0; i < 16; ++i) {
        void *pv = ::operator new(0);
        ASSERT_NE(pv, nullptr);
        EXPECT_TRUE(FAligned(pv, 16));
        EXPECT_GE(mi_usable_size(pv), 4u);
        EXPECT_TRUE(setpv.insert(pv).second);
        apv.push_back(pv);
    }
    for (void *pv : apv)
        ::operator delete(pv);
}

// Every standard form lands in mimalloc, so no block can reach glibc's free.
TEST(Heap, EveryFormOfNewAndDeleteUsesTheDefaultHeap)
{
    struct SForm
    {
        const char *pszName;
        void *(*pfnNew)(size_t);
        void (*pfnDelete)(void *, size_t);
        uint64_t cbAlign;
    };
    const SForm aform[] = {
        {"plain", [](size_t cb) { return ::operator new(cb); },
         [](void *pv, size_t) { ::operator delete(pv); }, 16},
        {"array", [](size_t cb) { return ::operator new[](cb); },
         [](void *pv, size_t) { ::operator delete[](pv); }, 16},
        {"sized", [](size_t cb) { return ::operator new(cb); },
         [](void *pv, size_t cb) { ::operator delete(pv, cb); }, 16},
        {"sized array", [](size_t cb) { return ::operator new[](cb); },
         [](void *pv, size_t cb) { ::operator delete[](pv, cb); }, 16},
        {"nothrow", [](size_t cb) { return ::operator new(cb, std::nothrow); },
         [](void *pv, size_t) { ::operator delete(pv, std::nothrow); }, 16},
        {"nothrow array", [](size_t cb) { return ::operator new[](cb, std::nothrow); },
         [](void *pv, size_t) { ::operator delete[](pv, std::nothrow); }, 16},
        {"aligned", [](size_t cb) { return ::operator new(cb, std::align_val_t(256)); },
         [](void *pv, size_t) { ::operator delete(pv, std::align_val_t(256)); }, 256},
        {"aligned array", [](size_t cb) { return ::operator new[](cb, std::align_val_t(4096)); },
         [](void *pv, size_t) { ::operator delete[](pv, std::align_val_t(4096)); }, 4096},
        {"sized aligned", [](size_t cb) { return ::operator new(cb, std::align_val_t(64)); },
         [](void *pv, size_t cb) { ::operator delete(pv, cb, std::align_val_t(64)); }, 64},
        {"sized aligned array", [](size_t cb) { return ::operator new[](cb, std::align_val_t(64)); },
         [](void *pv, size_t cb) { ::operator delete[](pv, cb, std::align_val_t(64)); }, 64},
        {"nothrow aligned", [](size_t cb) { return ::operator new(cb, std::align_val_t(128), std::nothrow); },
         [](void *pv, size_t) { ::operator delete(pv, std::align_val_t(128), std::nothrow); }, 128},
        {"nothrow aligned array",
         [](size_t cb) { return ::operator new[](cb, std::align_val_t(128), std::nothrow); },
         [](void *pv, size_t) { ::operator delete[](pv, std::align_val_t(128), std::nothrow); }, 128},
    };
    for (const SForm &form : aform) {
        SCOPED_TRACE(form.pszName);
        for (size_t cb : {size_t(0), size_t(1), size_t(100), size_t(256), size_t(1024), size_t(1) << 20}) {
            void *pv = form.pfnNew(cb);
            ASSERT_NE(pv, nullptr);
            EXPECT_TRUE(mi_check_owned(pv));
            EXPECT_TRUE(FAligned(pv, form.cbAlign));
            EXPECT_GE(mi_usable_size(pv), cb);
            std::memset(pv, 0xab, cb);
            form.pfnDelete(pv, cb);
        }
    }
}

TEST(Heap, LibraryContainersAllocateFromTheDefaultHeap)
{
    std::vector<int> ary(1000, 7);
    std::string str(200, 'x');
    EXPECT_TRUE(mi_check_owned(ary.data()));
    EXPECT_TRUE(mi_check_owned(str.data()));
}

TEST(Heap, NothrowNewReturnsNullWhenMemoryIsExhausted)
{
    constexpr size_t s_cbHuge = size_t(1) << 62;
    EXPECT_EQ(::operator new(s_cbHuge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](s_cbHuge, std::align_val_t(64), std::nothrow), nullptr);
}

TEST(HeapDeathTest, ThrowingNewEndsTheProcessWhenMemoryIsExhausted)
{
    constexpr size_t s_cbHuge = size_t(1) << 62;
    EXPECT_DEATH((void)::operator new(s_cbHuge), "out of memory");
}

TEST(Heap, AllocationFunctionsFollowTheirSizeRules)
{
    SAllocDesc descZero = {0, 16};
    EXPECT_EQ(PvAllocDesc(&descZero), nullptr);

    void *pvMin = PvAllocAligned(0, 64);
    ASSERT_NE(pvMin, nullptr);
    EXPECT_TRUE(FAligned(pvMin, 64));
    EXPECT_GE(mi_usable_size(pvMin), 4u);
    MemFree(pvMin);

    SAllocDesc desc = {40, 128};
    void *pv = PvAllocDesc(&desc);
    ASSERT_NE(pv, nullptr);
    EXPECT_TRUE(FAligned(pv, 128));
    MemFree(pv);

    MemFree(nullptr);
}

TEST(Heap, InterfaceRoutesOnlyNonEmptyRequestsToTheRawOperations)
{
    CRecordingAllocator alloc;
    SAllocDesc descZero = {0, 16};
    EXPECT_EQ(alloc.PvAllocDesc(&descZero), nullptr);
    alloc.Free(nullptr);
    EXPECT_EQ(alloc.m_cAlloc, 0);
    EXPECT_EQ(alloc.m_cFree, 0);

    // A null old block allocates.
    SAllocDesc desc = {32, 16};
    char *pch = static_cast<char *>(alloc.PvRealloc(&desc, nullptr));
    ASSERT_NE(pch, nullptr);
    EXPECT_EQ(alloc.m_cAlloc, 1);
    std::memcpy(pch, "0123456789abcdefghijklmnopqrstu", 32);

    // Growing keeps the contents.
    SAllocDesc descBig = {4096, 16};
    pch = static_cast<char *>(alloc.PvRealloc(&descBig, pch));
    ASSERT_NE(pch, nullptr);
    EXPECT_EQ(alloc.m_cRealloc, 1);
    EXPECT_STREQ(pch, "0123456789abcdefghijklmnopqrstu");

    // Size 0 frees the old block and gives null.
    EXPECT_EQ(alloc.PvRealloc(&descZero, pch), nullptr);
    EXPECT_EQ(alloc.m_cFree, 1);
    EXPECT_EQ(alloc.m_cRealloc, 1);
}

TEST(Heap, HelpersOnAnyAllocatorCopyAndClear)
{
    IAllocator *palloc = PAllocatorCrt();

    EXPECT_EQ(IAllocator::PszDup(palloc, nullptr), nullptr);
    char *psz = IAllocator::PszDup(palloc, "scratch");
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "scratch");
    EXPECT_TRUE(FAligned(psz, 16));
    palloc->Free(psz);

    const uint8_t abSrc[5] = {1, 2, 3, 4, 5};
    SAllocDesc desc = {sizeof(abSrc), 32};
    uint8_t *pb = static_cast<uint8_t *>(IAllocator::PvCopy(palloc, &desc, abSrc));
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(std::memcmp(pb, abSrc, sizeof(abSrc)), 0);
    EXPECT_TRUE(FAligned(pb, 32));
    palloc->Free(pb);

    SAllocDesc descZeroed = {300, 16};
    uint8_t *pbZero = static_cast<uint8_t *>(PvAllocZeroedFrom(palloc, &descZeroed));
    ASSERT_NE(pbZero, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(pbZero[i], 0) << i;
    palloc->Free(pbZero);

    EXPECT_EQ(PvAllocFrom(0, palloc), nullptr);
    void *pvMin4 = PvAllocFromMin4(0, palloc);
    ASSERT_NE(pvMin4, nullptr);
    EXPECT_GE(mi_usable_size(pvMin4), 4u);
    EXPECT_TRUE(FAligned(pvMin4, 16));
    palloc->Free(pvMin4);
}

TEST(Heap, DefaultAllocatorObjectReallocatesOnTheDefaultHeap)
{
    IAllocator *palloc = PAllocatorCrt();
    SAllocDesc desc = {16, 16};
    char *pch = static_cast<char *>(palloc->PvAllocDesc(&desc));
    ASSERT_NE(pch, nullptr);
    std::memcpy(pch, "fifteen chars!!", 16);
    SAllocDesc descBig = {100000, 16};
    pch = static_cast<char *>(palloc->PvRealloc(&descBig, pch));
    ASSERT_NE(pch, nullptr);
    EXPECT_TRUE(mi_check_owned(pch));
    EXPECT_STREQ(pch, "fifteen chars!!");
    SAllocDesc descZero = {0, 16};
    EXPECT_EQ(palloc->PvRealloc(&descZero, pch), nullptr);
}

TEST(Heap, CallbacksAllocateFromTheDefaultHeap)
{
    int nContext = 0;
    void *pv = PvAllocCallback(&nContext, 24);
    ASSERT_NE(pv, nullptr);
    EXPECT_TRUE(FAligned(pv, 16));
    EXPECT_TRUE(mi_check_owned(pv));
    FreeCallback(&nContext, pv);
    FreeCallback(nullptr, nullptr);

    EXPECT_EQ(PvAllocAlignedCallback(0, 256), nullptr);
    void *pvAligned = PvAllocAlignedCallback(1000, 256);
    ASSERT_NE(pvAligned, nullptr);
    EXPECT_TRUE(FAligned(pvAligned, 256));
    MemFree(pvAligned);
}
