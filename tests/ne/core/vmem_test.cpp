#include "ne/core/vmem.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>

namespace {

constexpr uint64_t s_cbGiB = 1024ull * 1024 * 1024;
constexpr uint64_t s_cbOrigin = 64 * s_cbGiB;

} // namespace

TEST(VirtualRegions, IndexOfFindsTheRegionCountedFrom64GiB)
{
    struct SCase
    {
        uint64_t address;
        int iRegion;
    };
    const SCase acase[] = {
        {0, -1},
        {s_cbOrigin - 1, -1},
        {s_cbOrigin, 0},
        {s_cbOrigin + 4 * s_cbGiB - 1, 0},
        {s_cbOrigin + 4 * s_cbGiB, 1},
        {s_cbOrigin + 8 * s_cbGiB, 2},
        {s_cbOrigin + 16 * s_cbGiB, 3},
        {s_cbOrigin + 20 * s_cbGiB, 4},
        {s_cbOrigin + 24 * s_cbGiB, 5},
        {s_cbOrigin + 64 * s_cbGiB, 6},
        {s_cbOrigin + 128 * s_cbGiB, 7},
        {s_cbOrigin + 944 * s_cbGiB - 1, 7},
        {s_cbOrigin + 944 * s_cbGiB, -1},
        {~0ull, -1},
    };
    for (const SCase &c : acase)
        EXPECT_EQ(CVirtualRegions::IndexOf(c.address), c.iRegion) << std::hex << c.address;
}

TEST(VirtualRegions, ReserveGivesEachRegionItsSize)
{
    const uint64_t acbGiB[CVirtualRegions::s_cRegion] = {4, 4, 8, 4, 4, 40, 64, 816};
    for (int iRegion = 0; iRegion < CVirtualRegions::s_cRegion; ++iRegion) {
        void *pvBase = nullptr;
        uint64_t cb = 0;
        ReserveVirtualRegion(iRegion, &pvBase, &cb);
        EXPECT_EQ(cb, acbGiB[iRegion] * s_cbGiB) << iRegion;
        ASSERT_NE(pvBase, nullptr) << iRegion;
        munmap(pvBase, cb);
    }
}

TEST(VirtualRegions, ReserveOfAnUnknownRegionFails)
{
    for (int iRegion : {-1, 8, 1000}) {
        void *pvBase = &iRegion;
        uint64_t cb = 123;
        ReserveVirtualRegion(iRegion, &pvBase, &cb);
        EXPECT_EQ(pvBase, nullptr) << iRegion;
        EXPECT_EQ(cb, 0u) << iRegion;
    }
}

TEST(VirtualRange, CommitGivesWritableMemoryAndDecommitEmptiesTheRange)
{
    constexpr uint64_t s_cb = 256 * 1024;
    CVirtualRange range;
    ASSERT_TRUE(range.FCommit(s_cb));
    ASSERT_NE(range.pvBase, nullptr);
    EXPECT_EQ(range.cb, s_cb);
    std::memset(range.pvBase, 0x5a, s_cb);
    EXPECT_EQ(static_cast<uint8_t *>(range.pvBase)[s_cb - 1], 0x5a);

    range.uSpare = 7;
    range.Decommit();
    EXPECT_EQ(range.pvBase, nullptr);
    EXPECT_EQ(range.cb, 0u);
    EXPECT_EQ(range.uSpare, 0u);
    range.Decommit();

    ASSERT_TRUE(range.FCommit(4096));
    EXPECT_EQ(range.cb, 4096u);
    range.Decommit();
}

// A range holding memory answers from what it holds: never more than that.
TEST(VirtualRange, CommitOnAFilledRangeSucceedsOnlyWithinItsSize)
{
    constexpr uint64_t s_cb = 64 * 1024;
    CVirtualRange range;
    ASSERT_TRUE(range.FCommit(s_cb));
    void *pvBase = range.pvBase;

    EXPECT_TRUE(range.FCommit(s_cb));
    EXPECT_TRUE(range.FCommit(100));
    EXPECT_FALSE(range.FCommit(s_cb + 1));
    EXPECT_EQ(range.pvBase, pvBase);
    EXPECT_EQ(range.cb, s_cb);
    range.Decommit();
}

TEST(VirtualRange, FailedCommitLeavesTheRangeEmpty)
{
    for (uint64_t cb : {uint64_t(0), uint64_t(1) << 62}) {
        CVirtualRange range;
        EXPECT_FALSE(range.FCommit(cb)) << cb;
        EXPECT_EQ(range.pvBase, nullptr);
        EXPECT_EQ(range.cb, 0u);
    }
}
