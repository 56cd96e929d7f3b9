#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "tests/ne/file/packfixture.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// Overwrites a few bytes of the image with values that break counts, offsets and kinds.
void Mutate(std::string *pbytes, std::mt19937 *prng, size_t ibFirst, size_t ibEnd)
{
    static const uint32_t s_au[] = {0,          1,          0xff,       0x7fff, 0x8000, 0xffff,
                                    0x7fffffff, 0x80000000, 0xffffffff, 36,     13};
    const int cChange = 1 + int((*prng)() % 4);
    for (int i = 0; i < cChange && ibEnd > ibFirst; ++i) {
        const size_t ib = ibFirst + (*prng)() % (ibEnd - ibFirst);
        const uint32_t u = (*prng)() % 2 ? s_au[(*prng)() % std::size(s_au)] : uint32_t((*prng)());
        const int cb = 1 << ((*prng)() % 3);
        for (int j = 0; j < cb && ib + size_t(j) < pbytes->size(); ++j)
            (*pbytes)[ib + size_t(j)] = char(u >> (8 * j));
    }
}

// Damaged packs end their tickets with a result, never crash, and give back every page.
TEST(PackFuzz, DamagedPacksFailCleanly)
{
    qmtest::EnsurePackMemory();
    int32_t acPageFree[kcPagePool];
    for (int i = 0; i < kcPagePool; ++i)
        acPageFree[i] = g_packpagepools.m_alistFree[i].cPage;
    const uint64_t cbLinkFree = g_packpagepools.m_linkheap.CbFree();
    const std::string bytesGood = qmtest::PackBytes(qmtest::TestPack(9, "fuzz/set", kcidLoData));
    uint32_t ibData;
    std::memcpy(&ibData, bytesGood.data() + 40, 4);
    // Header, contents, the data section and the link stream, in turn.
    const std::pair<size_t, size_t> aregion[] = {
        {0, 48}, {192, ibData}, {ibData, ibData + 512}, {ibData + qmtest::kibLinkSection, bytesGood.size()}};
    constexpr int kcSeed = 160;
    for (int seed = 0; seed < kcSeed; ++seed) {
        std::mt19937 rng{uint32_t(seed)};
        std::string bytes = bytesGood;
        const auto &region = aregion[seed % std::size(aregion)];
        Mutate(&bytes, &rng, region.first, std::min(region.second, bytes.size()));
        const std::string strName = "fuzz/p" + std::to_string(seed);
        qmtest::CMountedPacks packs("gapack_fuzz.tbarc", {{strName + ".xpps", bytes}});
        CPack *ppack = PPackFindOrCreate(&g_packset, strName.c_str(), 9);
        const int32_t result = qmtest::LoadPackTo(ppack, kstatePackSpawned);
        EXPECT_TRUE(result == CPackTicket::kResultReached || (result >= 3 && result <= 8))
            << "seed " << seed << " result " << result;
        EXPECT_EQ(qmtest::LoadPackTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached)
            << "seed " << seed;
        g_packpagepools.RunDeferredReleases();
        EXPECT_EQ(ppack->refcount, 1) << "seed " << seed;
        CBasic *pbasic = ppack;
        DropObjectRef(&pbasic);
        EXPECT_EQ(g_packset.PPackFind(uint64_t(HashName(strName.c_str()))), nullptr);
    }
    for (int i = 0; i < kcPagePool; ++i)
        EXPECT_EQ(g_packpagepools.m_alistFree[i].cPage, acPageFree[i]) << "pool " << i;
    EXPECT_EQ(g_packpagepools.m_linkheap.CbFree(), cbLinkFree);
}

// A manifest cut short or with broken counts parses into bounded arrays.
TEST(PackFuzz, DamagedManifestsParse)
{
    std::string bytes(16, '\x11');
    XppsPut(&bytes, 3, 4);
    XppsPut(&bytes, 1, 4);
    for (uint64_t h : {10, 20, 30})
        XppsPut(&bytes, h, 8);
    for (uint16_t w : {1, 2, 3})
        XppsPut(&bytes, w, 2);
    for (uint64_t h : {10, 20, 30})
        XppsPut(&bytes, h, 8);
    bytes.append(3, '\0');
    for (int seed = 0; seed < 200; ++seed) {
        std::mt19937 rng{uint32_t(seed)};
        std::string mutated = bytes.substr(0, bytes.size() - size_t(rng() % bytes.size()));
        Mutate(&mutated, &rng, 0, mutated.size());
        CPackManifest *pmanifest = PPackManifestParse(mutated.data(), mutated.size());
        ASSERT_NE(pmanifest, nullptr);
        const int c = pmanifest->m_aryhashSorted.C();
        EXPECT_EQ(pmanifest->m_arywOrdinal.C(), c);
        EXPECT_EQ(pmanifest->m_aryhashByOrdinal.C(), c);
        g_packset.SetManifest(pmanifest);
        FindHashInSortedTable(&g_packset, 20);
    }
    g_packset.SetManifest(nullptr);
}

} // namespace
