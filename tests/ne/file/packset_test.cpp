#include "ne/file/pack.h"
#include "ne/file/packset.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A ".packman" image: content id, counts, then the four arrays.
std::vector<uint8_t> ManifestBytes(const std::vector<uint64_t> &ahashSorted,
                                   const std::vector<uint16_t> &awOrdinal,
                                   const std::vector<uint64_t> &ahashByOrdinal, int32_t cOverride = -2)
{
    std::vector<uint8_t> ab(16, 0xab);
    auto append = [&ab](const void *pv, size_t cb) {
        ab.insert(ab.end(), static_cast<const uint8_t *>(pv), static_cast<const uint8_t *>(pv) + cb);
    };
    const int32_t c = cOverride == -2 ? int32_t(ahashSorted.size()) : cOverride;
    const int32_t cSecond = 9;
    append(&c, 4);
    append(&cSecond, 4);
    append(ahashSorted.data(), 8 * ahashSorted.size());
    append(awOrdinal.data(), 2 * awOrdinal.size());
    append(ahashByOrdinal.data(), 8 * ahashByOrdinal.size());
    for (size_t i = 0; i < ahashByOrdinal.size(); ++i)
        ab.push_back(uint8_t(-int(i) - 1));
    return ab;
}

TEST(PackManifest, PacksTakeTheirOrdinalsFromTheManifest)
{
    const std::vector<uint8_t> ab = ManifestBytes({10, 20, 30}, {2, 3, 1}, {30, 10, 20});
    CPackManifest *pmanifest = PPackManifestParse(ab.data(), ab.size());
    ASSERT_NE(pmanifest, nullptr);
    EXPECT_EQ(pmanifest->m_abContentId[15], 0xab);
    EXPECT_EQ(pmanifest->m_cSecond, 9);
    EXPECT_EQ(pmanifest->m_aryOrdinalByte[2], -3);

    CPack *ppack = new CPack(20, 3);
    CPack *ppackUnknown = new CPack(25, 3);
    g_packset.SetManifest(pmanifest);
    EXPECT_EQ(ppack->m_iManifest, 3);
    EXPECT_EQ(ppackUnknown->m_iManifest, -1);
    EXPECT_EQ(HashOfPackOrdinal(&g_packset, 1), 30u);

    // An empty manifest leaves every pack without an ordinal.
    const std::vector<uint8_t> abEmpty = ManifestBytes({}, {}, {});
    g_packset.SetManifest(PPackManifestParse(abEmpty.data(), abEmpty.size()));
    EXPECT_EQ(ppack->m_iManifest, -1);
    g_packset.SetManifest(nullptr);
    EXPECT_EQ(FindHashInSortedTable(&g_packset, 20), 0xffff);
    delete ppack;
    delete ppackUnknown;
}

TEST(PackManifest, ShortAndOddCountsStayInBounds)
{
    struct SCase
    {
        const char *pszWhat;
        int32_t c;
        size_t cbCut;
        int32_t cExpected;
    };
    const SCase acase[] = {
        {"cut short", 3, 20, 3},
        {"negative count", -5, 0, 0},
        {"count past any ordinal", 0x7fffffff, 0, 65535},
        {"shorter than its content id", 3, 10 + 8 * 3 + 2 * 3 + 8 * 3 + 3, 0},
    };
    for (const SCase &c : acase) {
        std::vector<uint8_t> ab = ManifestBytes({10, 20, 30}, {1, 2, 3}, {10, 20, 30}, c.c);
        ab.resize(ab.size() - c.cbCut);
        CPackManifest *pmanifest = PPackManifestParse(ab.data(), ab.size());
        ASSERT_NE(pmanifest, nullptr) << c.pszWhat;
        EXPECT_EQ(pmanifest->m_aryhashSorted.C(), c.cExpected) << c.pszWhat;
        EXPECT_EQ(pmanifest->m_aryOrdinalByte.C(), c.cExpected) << c.pszWhat;
        if (c.cbCut == 20) {
            EXPECT_EQ(pmanifest->m_aryhashByOrdinal[2], 0u); // missing values read as zeros
            EXPECT_EQ(pmanifest->m_aryOrdinalByte[0], 0);
        }
        delete pmanifest;
    }
}

} // namespace
