#include "ne/core/slotheap.h"
#include "ne/file/packheader.h"
#include "ne/file/slotheaps.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Every test starts and ends with an empty header cache.
class PackHeaderCache : public ::testing::Test
{
protected:
    PackHeaderCache() { PackHeaderCacheClear(); }
    ~PackHeaderCache() override
    {
        PackHeaderCacheClear();
        EXPECT_EQ(g_packtoccache.m_cbInUse, 0);
    }

    static CPackHeader *PHeaderOfKind(uint64_t key, int16_t kind, uint32_t cbToc)
    {
        CPackHeader *pheader = PPackHeaderFindOrCreate(key);
        pheader->AddRef();
        std::memcpy(pheader->ab + 6, &kind, 2);
        std::memcpy(pheader->ab + 28, &cbToc, 4);
        pheader->state = CPackHeader::kValid;
        return pheader;
    }
};

TEST_F(PackHeaderCache, ReleasedHeadersStayFindableExceptFailedAndShortLivedKinds)
{
    struct SCase
    {
        int16_t kind;
        bool fFail;
        bool fKept;
    };
    const SCase acase[] = {{3, false, true}, {5, false, false}, {13, false, false}, {3, true, false}};
    uint64_t key = 100;
    for (const SCase &c : acase) {
        CPackHeader *pheader = PHeaderOfKind(++key, c.kind, 256);
        ASSERT_NE(g_packtoccache.PBlockFor(pheader), nullptr);
        EXPECT_EQ(pheader->cRef, 2);
        if (c.fFail)
            pheader->Reset();
        pheader->Release();
        CPackHeader *pheaderFound = PPackHeaderFind(key);
        EXPECT_EQ(pheaderFound != nullptr, c.fKept) << c.kind;
        if (pheaderFound) {
            EXPECT_NE(pheaderFound->ptoc, nullptr);
            EXPECT_EQ(g_packtoccache.m_pblockIdleHead, pheaderFound->ptoc);
            // Taken again, it leaves both idle lists with its contents.
            pheaderFound->AddRef();
            EXPECT_EQ(g_packtoccache.m_pblockIdleHead, nullptr);
            EXPECT_EQ(pheaderFound->state, CPackHeader::kValid);
            pheaderFound->Release();
        }
    }
}

TEST_F(PackHeaderCache, FullPoolEvictsTheLeastRecentlyIdledHeaderOrGrows)
{
    PPackHeaderFindOrCreate(1); // the pool's first block comes with its first record
    PackHeaderCacheClear();
    const int cSlot = g_slotheapPackHeader.m_cSlot - g_slotheapPackHeader.m_cSlotUsed;
    std::vector<CPackHeader *> apheader;
    for (int i = 0; i < cSlot; ++i)
        apheader.push_back(PHeaderOfKind(1000 + i, 3, 0));
    apheader[0]->Release(); // idle first
    apheader[1]->Release();
    CPackHeader *pheaderNew = PPackHeaderFindOrCreate(5000);
    ASSERT_NE(pheaderNew, nullptr);
    EXPECT_EQ(PPackHeaderFind(1000), nullptr); // the oldest idle one made room
    EXPECT_NE(PPackHeaderFind(1001), nullptr);
    const int cSlotBefore = g_slotheapPackHeader.m_cSlot;
    pheaderNew->AddRef();
    PPackHeaderFind(1001)->AddRef();
    ASSERT_NE(PPackHeaderFindOrCreate(5001), nullptr); // nothing idle: the pool grows
    EXPECT_EQ(g_slotheapPackHeader.m_cSlot, cSlotBefore + 64);
}

TEST_F(PackHeaderCache, TocCacheEvictsIdleBlocksOverItsBudget)
{
    CPackHeader *pheaderA = PHeaderOfKind(1, 3, 1500000);
    CPackHeader *pheaderB = PHeaderOfKind(2, 3, 1500000);
    ASSERT_NE(g_packtoccache.PBlockFor(pheaderA), nullptr);
    pheaderA->Release(); // idle, its TOC evictable
    ASSERT_NE(g_packtoccache.PBlockFor(pheaderB), nullptr);
    EXPECT_EQ(pheaderA->ptoc, nullptr);
    EXPECT_NE(PPackHeaderFind(1), nullptr);
    // Nothing idle: an over-budget TOC is still allocated.
    CPackHeader *pheaderC = PHeaderOfKind(3, 3, 1500000);
    EXPECT_NE(g_packtoccache.PBlockFor(pheaderC), nullptr);
    EXPECT_GT(g_packtoccache.m_cbInUse, CPackTocCache::s_cbLimit);
}

// A TOC of the given sections {kind, size, offset, first fix-up, fix-up count} and fix-ups.
struct STocBuilder
{
    std::vector<uint8_t> ab;

    STocBuilder(const std::vector<std::array<int32_t, 5>> &asection, const std::vector<SPackFixup> &afixup,
                int cgroup)
    {
        ab.resize(kcbPackTocFixed + 40 * asection.size() + 12 * afixup.size() + 12 * size_t(cgroup));
        const int32_t acount[3] = {int32_t(asection.size()), int32_t(afixup.size()), cgroup};
        for (int i = 0; i < 3; ++i)
            std::memcpy(ab.data() + 8 + 16 * i, &acount[i], 4);
        for (size_t i = 0; i < asection.size(); ++i) {
            SPackSection section{};
            section.kind = uint8_t(asection[i][0]);
            section.cb = uint32_t(asection[i][1]);
            section.offset = uint32_t(asection[i][2]);
            section.fixups = asection[i][3];
            section.cFixup = asection[i][4];
            std::memcpy(ab.data() + kcbPackTocFixed + 40 * i, &section, 40);
        }
        std::memcpy(ab.data() + kcbPackTocFixed + 40 * asection.size(), afixup.data(), 12 * afixup.size());
    }

    // A header and its TOC block holding these bytes, fixed.
    bool FFix(CPackHeader **ppheader)
    {
        CPackHeader *pheader = PPackHeaderFindOrCreate(77);
        const uint32_t cbToc = uint32_t(ab.size());
        std::memcpy(pheader->ab + 28, &cbToc, 4);
        SPackTocBlock *pblock = g_packtoccache.PBlockFor(pheader);
        std::memcpy(pblock->PbToc(), ab.data(), ab.size());
        *ppheader = pheader;
        return CPackToc::FixPointers(pblock);
    }
};

TEST_F(PackHeaderCache, FixedTocPointsAtItsRecordsAndSizesSections)
{
    SPackFixup fixupExtra{100, 0, 0, kfixupAllocExtra, 0};
    SPackFixup fixupNone{0, 0, 0, 0, 0};
    STocBuilder toc({{0, 1000, 0, 1, 1}, {1, 64, 1000, 0, 1}}, {fixupNone, fixupExtra}, 0);
    CPackHeader *pheader;
    ASSERT_TRUE(toc.FFix(&pheader));
    const SPackTocView view = PackTocView(pheader->ptoc);
    ASSERT_EQ(view.csection, 2);
    EXPECT_EQ(view.asection[0].cb, 1000u);
    EXPECT_EQ(view.cfixup, 2);
    EXPECT_EQ(view.pbGroups, nullptr);
    EXPECT_EQ(reinterpret_cast<SPackFixup *>(view.asection[0].fixups), &view.afixup[1]);
    EXPECT_EQ(SectionAllocSize(&view.asection[0]), 1108u);
    EXPECT_EQ(SectionAllocSize(&view.asection[1]), 64u);

    // Offsets to addresses: a section's end is the next one's start.
    uint8_t abA[1000], abB[64];
    view.asection[0].address = reinterpret_cast<uint64_t>(abA);
    view.asection[1].address = reinterpret_cast<uint64_t>(abB);
    int32_t isection = -1;
    EXPECT_EQ(PackOffsetToAddress(view.asection, 2, 999, &isection), abA + 999);
    EXPECT_EQ(PackOffsetToAddress(view.asection, 2, 1000, &isection), abB);
    EXPECT_EQ(isection, 1);
    EXPECT_EQ(PackOffsetToAddress(view.asection, 2, 1064, &isection), nullptr);
    EXPECT_EQ(PackOffsetToAddress(view.asection, 2, -1, nullptr), nullptr);
    view.asection[1].address = 0;
    EXPECT_EQ(PackOffsetToAddress(view.asection, 2, 1010, nullptr), nullptr);
}

TEST_F(PackHeaderCache, MalformedTocsAreRefused)
{
    SPackFixup fixup{0, 0, 0, 0, 0};
    struct SCase
    {
        const char *pszWhat;
        std::vector<std::array<int32_t, 5>> asection;
        int cgroup;
        int cbTrim;
    };
    const SCase acase[] = {
        {"sections out of order", {{0, 100, 200, 0, 0}, {0, 100, 0, 0, 0}}, 0, 0},
        {"sections overlap", {{0, 100, 0, 0, 0}, {0, 100, 50, 0, 0}}, 0, 0},
        {"fix-up run past the records", {{0, 100, 0, 0, 2}}, 0, 0},
        {"negative fix-up index", {{0, 100, 0, -1, 1}}, 0, 0},
        {"counts past the TOC's size", {{0, 100, 0, 0, 1}}, 2, 12},
    };
    for (const SCase &c : acase) {
        STocBuilder toc(c.asection, {fixup}, c.cgroup);
        toc.ab.resize(toc.ab.size() - size_t(c.cbTrim));
        CPackHeader *pheader;
        EXPECT_FALSE(toc.FFix(&pheader)) << c.pszWhat;
        PackHeaderCacheClear();
    }
}

} // namespace
