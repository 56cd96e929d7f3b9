#include "ne/core/hashmap.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

uint32_t HashFold(uint64_t key)
{
    return uint32_t(key ^ (key >> 32));
}

TEST(HashMap, FirstInsertMakes53BucketsAndOneBlockOfFour)
{
    CHashMap map;
    EXPECT_EQ(map.m_cBucket, 0);
    EXPECT_EQ(map.PFind(1, 1), nullptr);
    uint64_t *pvalue = map.Insert(1, 10, 100);
    ASSERT_NE(pvalue, nullptr);
    EXPECT_EQ(*pvalue, 100u);
    EXPECT_EQ(map.m_cBucket, 53);
    EXPECT_EQ(map.m_aryBlock.C(), 1);
    EXPECT_EQ(map.C(), 1);
    // Three more nodes are waiting in the free list.
    int cFree = 0;
    for (CHashMap::SNode *pnode = map.m_pFree; pnode; pnode = pnode->pNext)
        ++cFree;
    EXPECT_EQ(cFree, 3);
}

TEST(HashMap, BucketsGrowAtTwiceTheirCountAndBlocksGrowFourFourSixteenSixtyFour)
{
    CHashMap map;
    std::vector<int> acBucket;
    std::vector<int> acBlockNodes;
    for (uint64_t key = 0; key < 500; ++key) {
        int cBucketBefore = map.m_cBucket;
        int cBlockBefore = map.m_aryBlock.C();
        int cBefore = map.C();
        map.Insert(HashFold(key), key, key * 3);
        if (map.m_cBucket != cBucketBefore) {
            acBucket.push_back(map.m_cBucket);
            EXPECT_EQ(cBefore + 1, cBucketBefore ? 2 * cBucketBefore + 1 : 1);
        }
        if (map.m_aryBlock.C() != cBlockBefore)
            acBlockNodes.push_back(int(key));
    }
    EXPECT_EQ(acBucket, (std::vector<int>{53, 107, 215, 431}));
    // A new block is opened by the node after the previous blocks' total.
    EXPECT_EQ(acBlockNodes, (std::vector<int>{0, 4, 8, 24, 88, 152, 216, 280, 344, 408, 472}));
    for (uint64_t key = 0; key < 500; ++key) {
        uint64_t *pvalue = map.PFind(HashFold(key), key);
        ASSERT_NE(pvalue, nullptr);
        EXPECT_EQ(*pvalue, key * 3);
    }
}

TEST(HashMap, TheSameKeyInsertedTwiceIsStoredTwiceAndFoundNewestFirst)
{
    CHashMap map;
    map.Insert(7, 42, 1);
    map.Insert(7, 42, 2);
    EXPECT_EQ(map.C(), 2);
    EXPECT_EQ(*map.PFind(7, 42), 2u);
    EXPECT_TRUE(map.FRemove(7, 42));
    EXPECT_EQ(*map.PFind(7, 42), 1u);
    // A different hash with the same key is another entry.
    EXPECT_EQ(map.PFind(8, 42), nullptr);
}

TEST(HashMap, RemovedNodesAreReusedBeforeANewBlock)
{
    CHashMap map;
    for (uint64_t key = 0; key < 4; ++key)
        map.Insert(HashFold(key), key, key);
    ASSERT_EQ(map.m_aryBlock.C(), 1);
    EXPECT_TRUE(map.FRemove(HashFold(2), 2));
    EXPECT_FALSE(map.FRemove(HashFold(2), 2));
    map.Insert(HashFold(9), 9, 9);
    EXPECT_EQ(map.m_aryBlock.C(), 1);
    EXPECT_EQ(map.C(), 4);
}

// Random inserts, updates, removals and look-ups against the standard map,
// once with folded keys and once with a hash that collides on purpose.
TEST(HashMap, RandomOperationsAgreeWithUnorderedMap)
{
    using PfnHash = uint32_t (*)(uint64_t);
    const PfnHash apfnHash[] = {HashFold, [](uint64_t key) { return uint32_t(key % 13); }};
    for (PfnHash pfnHash : apfnHash) {
        std::mt19937_64 rng(20240607);
        CHashMap map;
        std::unordered_map<uint64_t, uint64_t> mapRef;
        for (int iOp = 0; iOp < 200000; ++iOp) {
            uint64_t key = rng() % 3000 * 0x9e3779b97f4a7c15ull;
            uint32_t hash = pfnHash(key);
            switch (rng() % 4) {
            case 0:
            case 1: {
                uint64_t value = rng();
                uint64_t *pvalue = map.PFind(hash, key);
                if (pvalue)
                    *pvalue = value;
                else
                    map.Insert(hash, key, value);
                mapRef[key] = value;
                break;
            }
            case 2:
                ASSERT_EQ(map.FRemove(hash, key), mapRef.erase(key) == 1);
                break;
            default: {
                uint64_t *pvalue = map.PFind(hash, key);
                auto it = mapRef.find(key);
                ASSERT_EQ(pvalue != nullptr, it != mapRef.end());
                if (pvalue) {
                    ASSERT_EQ(*pvalue, it->second);
                }
            }
            }
            ASSERT_EQ(size_t(map.C()), mapRef.size());
        }
        for (const auto &[key, value] : mapRef) {
            uint64_t *pvalue = map.PFind(pfnHash(key), key);
            ASSERT_NE(pvalue, nullptr);
            EXPECT_EQ(*pvalue, value);
        }
    }
}

TEST(HashMap, DestroyEmptiesAndTheMapIsUsableAgain)
{
    CHashMap map;
    for (uint64_t key = 0; key < 100; ++key)
        map.Insert(HashFold(key), key, key);
    DestroyHashMap(&map);
    EXPECT_EQ(map.C(), 0);
    EXPECT_EQ(map.m_cBucket, 0);
    EXPECT_EQ(map.m_aryBlock.C(), 0);
    EXPECT_EQ(map.PFind(HashFold(5), 5), nullptr);
    map.Insert(1, 1, 1);
    EXPECT_EQ(map.m_cBucket, 53);
}

struct SPrimeCase
{
    int c;
    int cBucket;
    int cGrowAt;
};

TEST(HashTablePrime, PicksTheFirstPrimeNotBelowTheCountAndTheNextAsGrowthPoint)
{
    const SPrimeCase acase[] = {
        {-3, 0, 1},
        {0, 0, 1},
        {1, 53, 107},
        {53, 53, 107},
        {54, 107, 223},
        {919, 919, 1847},
        {3797724, 7595453, 0x7fffffff},
        {7000000, 7595453, 0x7fffffff},
        {7595453, 7595453, 0x7fffffff},
        {0x7fffffff, 7595453, 0x7fffffff},
    };
    for (const SPrimeCase &c : acase) {
        int cBucket = -1;
        int cGrowAt = -1;
        PickHashTablePrime(c.c, &cBucket, &cGrowAt);
        EXPECT_EQ(cBucket, c.cBucket) << c.c;
        EXPECT_EQ(cGrowAt, c.cGrowAt) << c.c;
    }
}

TEST(HashTablePrime, SmallTablePicksTheFirstEntryNotBelowTheCount)
{
    const int acase[][2] = {{-1, 0}, {0, 0}, {1, 1}, {3, 5}, {6, 11}, {53, 53}, {54, 107}, {8000000, 7595453}};
    for (const auto &c : acase)
        EXPECT_EQ(PickSmallHashPrime(c[0]), c[1]) << c[0];
}

void ExpectChainsSorted(const HashTable &table)
{
    int c = 0;
    for (int i = 0; i < table.m_cBucket; ++i) {
        for (HashTable::SNode *pnode = table.m_apBucket[i]; pnode; pnode = pnode->pNext) {
            ++c;
            EXPECT_EQ(pnode->key % uint32_t(table.m_cBucket), uint32_t(i));
            if (pnode->pNext) {
                EXPECT_LT(pnode->key, pnode->pNext->key);
            }
        }
    }
    EXPECT_EQ(c, table.m_c);
}

TEST(HashTable, GrowsAtItsThresholdsAndKeepsChainsSorted)
{
    HashTable table;
    EXPECT_EQ(table.m_cGrowAt, 1);
    std::vector<int> acBucket;
    for (uint32_t i = 0; i < 1000; ++i) {
        int cBucketBefore = table.m_cBucket;
        bool fAdded = false;
        table.PInsert(i * 7919u, i, &fAdded);
        EXPECT_TRUE(fAdded);
        if (table.m_cBucket != cBucketBefore)
            acBucket.push_back(table.m_cBucket);
    }
    EXPECT_EQ(acBucket, (std::vector<int>{53, 107, 223, 457, 919}));
    EXPECT_EQ(table.m_cGrowAt, 1847);
    ExpectChainsSorted(table);
}

TEST(HashTable, RandomOperationsAgreeWithStdMap)
{
    std::mt19937 rng(77);
    HashTable table;
    std::map<uint32_t, uint64_t> mapRef;
    for (int iOp = 0; iOp < 50000; ++iOp) {
        uint32_t key = rng() % 4000;
        if (rng() % 3 == 0) {
            ASSERT_EQ(table.FRemove(key), mapRef.erase(key) == 1);
        } else {
            bool fAdded = false;
            uint64_t *pvalue = table.PInsert(key, iOp, &fAdded);
            auto [it, fNew] = mapRef.emplace(key, uint64_t(iOp));
            ASSERT_EQ(fAdded, fNew);
            ASSERT_EQ(*pvalue, it->second);
        }
        ASSERT_EQ(size_t(table.m_c), mapRef.size());
    }
    for (const auto &[key, value] : mapRef)
        ASSERT_EQ(*table.PFind(key), value);
    ExpectChainsSorted(table);
}

TEST(HashTable, ReserveNeverShrinks)
{
    HashTable table;
    table.Reserve(500);
    EXPECT_EQ(table.m_cBucket, 919);
    table.Reserve(10);
    EXPECT_EQ(table.m_cBucket, 919);
    EXPECT_EQ(table.m_cGrowAt, 1847);
}

TEST(HashTable, DestroyOfAnEmptyTableDoesNothingAndOfAFilledOneResetsIt)
{
    HashTable table;
    DestroyHashMap(&table);
    EXPECT_EQ(table.m_cGrowAt, 1);
    EXPECT_EQ(table.m_apBucket, nullptr);
    for (uint32_t key = 0; key < 300; ++key)
        table.PInsert(key, key);
    DestroyHashMap(&table);
    EXPECT_EQ(table.m_c, 0);
    EXPECT_EQ(table.m_cBucket, 0);
    EXPECT_EQ(table.m_cGrowAt, 1);
    EXPECT_EQ(table.m_apBucket, nullptr);
    EXPECT_EQ(table.PFind(3), nullptr);
}

} // namespace
