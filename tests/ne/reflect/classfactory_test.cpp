#include "ne/core/arena.h"
#include "ne/object/so.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST(ClassFactory, EveryRuntimeObjectIsAlignedSixteen)
{
    for (int32_t cid = 0; cid <= kcidBasicLast; ++cid) {
        const SClassRecord &rec = g_aclassrec[cid];
        if (!rec.m_pfnCreate || cid == 576)
            continue;
        void *pv = rec.m_pfnCreate(nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pv) % 16, 0u) << cid;
        rec.m_pfnDestroy(pv);
    }
}

// The arena takes a block that ends exactly at its end; one byte less and
// the block comes from the heap with the cursor left alone; an empty arena
// serves nothing.
TEST(ClassFactory, ArenaServesAnExactFitAndFallsBackToTheHeapOtherwise)
{
    extern const uint32_t g_cbCSo;
    alignas(16) static uint8_t s_ab[4096];
    struct SCase
    {
        uint32_t cbArena;
        bool fInArena;
    };
    const uint32_t cbSo = g_cbCSo;
    for (const SCase &c : {SCase{cbSo, true}, SCase{cbSo - 1, false}, SCase{0, false}}) {
        CArena arena;
        arena.Init(s_ab, c.cbArena);
        if (c.cbArena == 0)
            arena.Clear();
        const uint64_t pbCurBefore = arena.pbCur;
        auto *pso = static_cast<CSo *>(g_aclassrec[kcidSo].m_pfnCreate(&arena));
        ASSERT_NE(pso, nullptr);
        const bool fInArena = reinterpret_cast<uint8_t *>(pso) >= s_ab && reinterpret_cast<uint8_t *>(pso) < s_ab + 4096;
        EXPECT_EQ(fInArena, c.fInArena) << c.cbArena;
        EXPECT_EQ(arena.pbCur, c.fInArena ? arena.pbEnd : pbCurBefore) << c.cbArena;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pso) % 16, 0u);
        EXPECT_EQ(pso->ClassId(), kcidSo);
        EXPECT_TRUE(pso->m_fArenaMade); // an arena was given, whichever memory served
        // The last release destroys it in place: nothing goes back to the heap.
        pso->refcount = 1;
        ReleaseCounted(pso);
        if (!fInArena) {
            // A heap block under an arena is never freed one by one either.
            ::operator delete(static_cast<void *>(pso));
        }
    }
}
