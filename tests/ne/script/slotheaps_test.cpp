#include "ne/core/slotheap.h"
#include "ne/script/slotheaps.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST(BinnedSlotHeaps, RequestsGoToTheSmallestBinThatFits)
{
    const struct
    {
        uint64_t cb;
        CSlotHeap *pheap; // null: the default heap
        uint64_t cbClass;
    } acase[] = {
        {0, &g_slotheapBinnedTiny, 8},
        {8, &g_slotheapBinnedTiny, 8},
        {9, &g_slotheapBinnedSmall, 32},
        {32, &g_slotheapBinnedSmall, 32},
        {33, &g_slotheapBinnedMedium, 64},
        {128, &g_slotheapBinnedLarge, 128},
        {129, nullptr, 129},
        {4000, nullptr, 4000},
    };
    for (const auto &c : acase) {
        const int cUsed = c.pheap ? c.pheap->m_cSlotUsed : 0;
        uint64_t cbClass = 0;
        void *pv = CBinnedSlotHeaps::PvAlloc(c.cb, nullptr, &cbClass);
        ASSERT_NE(pv, nullptr) << c.cb;
        EXPECT_EQ(cbClass, c.cbClass) << c.cb;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pv) % (c.cb > 8 ? 16 : 8), 0u) << c.cb;
        if (c.pheap) {
            EXPECT_EQ(c.pheap->m_cSlotUsed, cUsed + 1) << c.cb;
        }
        CBinnedSlotHeaps::Free(c.cb, pv);
        if (c.pheap) {
            EXPECT_EQ(c.pheap->m_cSlotUsed, cUsed) << c.cb;
        }
    }
    CBinnedSlotHeaps::Free(64, nullptr); // ignored
}

TEST(BinnedSlotHeaps, LargeBlocksReallocateKeepingTheirBytes)
{
    auto *pb = static_cast<uint8_t *>(CBinnedSlotHeaps::PvAlloc(200));
    ASSERT_NE(pb, nullptr);
    for (int i = 0; i < 200; ++i)
        pb[i] = uint8_t(i);
    pb = static_cast<uint8_t *>(CBinnedSlotHeaps::PvAlloc(4096, pb));
    ASSERT_NE(pb, nullptr);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(pb[i], uint8_t(i));
    CBinnedSlotHeaps::Free(4096, pb);
}
