#include "ne/core/arena.h"
#include "ne/core/heap.h"

#include <gtest/gtest.h>

namespace {

bool FInside(const void *pv, const uint8_t *pbBegin, const uint8_t *pbEnd)
{
    const uint8_t *pb = static_cast<const uint8_t *>(pv);
    return pb >= pbBegin && pb < pbEnd;
}

} // namespace

TEST(Arena, ZeroSizeGivesNull)
{
    alignas(16) uint8_t ab[64];
    CArena arena;
    arena.Init(ab, sizeof(ab));
    EXPECT_EQ(arena.PvAlloc(0, 16), nullptr);
    EXPECT_EQ(arena.pbCur, reinterpret_cast<uint64_t>(ab));
}

TEST(Arena, FullArenaFallsBackToTheDefaultHeapAndKeepsItsCursor)
{
    alignas(16) uint8_t ab[64];
    CArena arena;
    arena.Init(ab, sizeof(ab));
    void *pv1 = arena.PvAlloc(32, 16);
    void *pv2 = arena.PvAlloc(32, 16);
    EXPECT_EQ(pv1, ab);
    EXPECT_EQ(pv2, ab + 32);
    uint64_t pbCur = arena.pbCur;

    void *pv3 = arena.PvAlloc(32, 16);
    ASSERT_NE(pv3, nullptr);
    EXPECT_FALSE(FInside(pv3, ab, ab + sizeof(ab)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pv3) % 16, 0u);
    EXPECT_EQ(arena.pbCur, pbCur);
    MemFree(pv3);
}

TEST(Arena, AlignsTheCursorUp)
{
    alignas(64) uint8_t ab[256];
    CArena arena;
    arena.Init(ab + 1, 255);
    EXPECT_EQ(arena.PvAlloc(8, 16), ab + 16);
    EXPECT_EQ(arena.PvAlloc(1, 1), ab + 24);
    EXPECT_EQ(arena.PvAlloc(64, 64), ab + 64);
    // Exactly filling the range still fits.
    EXPECT_EQ(arena.PvAlloc(128, 64), ab + 128);
    EXPECT_EQ(arena.pbCur, arena.pbEnd);
}

TEST(Arena, ClearedArenaServesEverythingFromTheDefaultHeap)
{
    CArena arena;
    arena.Clear();
    EXPECT_EQ(arena.pbCur, 0u);
    EXPECT_EQ(arena.pbEnd, 0u);
    void *pv = arena.PvAlloc(24, 32);
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pv) % 32, 0u);
    EXPECT_EQ(arena.pbCur, 0u);
    MemFree(pv);
}
