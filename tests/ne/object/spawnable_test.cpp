#include "ne/core/arena.h"
#include "ne/object/spawnable.h"
#include "ne/reflect/classrec.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

constexpr int32_t kcidBreakableSequence = 497; // a counted spawnable with a factory

// Whichever path drops the last reference, an object that an arena made is destructed in
// place and its block stays with the arena: handing it to the heap would free memory the
// heap never gave out.
TEST(SpawnableRelease, ArenaMadeObjectIsDestructedButNeverFreed)
{
    struct SPath
    {
        const char *pszName;
        void (*pfnRelease)(CSpawnable *);
    };
    const SPath s_apath[] = {
        {"object reference",
         [](CSpawnable *pspawn) {
             CBasic *pbasic = nullptr;
             TakeObjectRef(&pbasic, pspawn);
             DropObjectRef(&pbasic);
         }},
        {"counted release",
         [](CSpawnable *pspawn) {
             ++pspawn->refcount;
             ReleaseCounted(pspawn);
         }},
        {"destroy function", [](CSpawnable *pspawn) { g_aclassrec[kcidBreakableSequence].m_pfnDestroy(pspawn); }},
    };
    for (const SPath &path : s_apath) {
        alignas(16) static uint8_t s_ab[1024];
        CArena arena;
        arena.Init(s_ab, sizeof(s_ab));
        auto *pspawn = static_cast<CSpawnable *>(g_aclassrec[kcidBreakableSequence].m_pfnCreate(&arena));
        ASSERT_EQ(static_cast<void *>(pspawn), static_cast<void *>(s_ab)) << path.pszName;
        ASSERT_TRUE(pspawn->m_fArenaMade);
        ASSERT_FALSE(pspawn->FWeakRefs());
        path.pfnRelease(pspawn);
        EXPECT_EQ(pspawn->liveTag, 0u) << path.pszName; // destructed; the arena block is still ours to read
    }
}

} // namespace
