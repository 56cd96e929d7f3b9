#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/core/slotheap.h"
#include "ne/math/bvtree.h"
#include "tests/ne/math/vec_expect.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using mathtest::VecNear;
using SEntry = SBoundingVolumeTree::SEntry;
using SNode = SBoundingVolumeTree::SNode;

namespace {

// An owner object: its box and the handle the tree last reported for it.
struct SItem
{
    SVec4 min, max;
    uint64_t handle = 0;
    bool fLive = false;
};

class CItemTree : public SBoundingVolumeTree
{
public:
    void OnLeafPlaced(SNode *node, SEntry *entry) override
    {
        static_cast<SItem *>(entry->payload)->handle = HandleOf(node, entry);
        aPlaced.push_back(static_cast<SItem *>(entry->payload));
    }

    bool FInsert(SItem &item)
    {
        SEntry e = {};
        e.min = item.min;
        e.max = item.max;
        e.type = ENTRYK_Leaf;
        e.payload = &item;
        item.fLive = Insert(e);
        return item.fLive;
    }

    void RemoveItem(SItem &item)
    {
        Remove(item.handle);
        item.fLive = false;
    }

    std::vector<SItem *> aPlaced;
};

bool FOverlap(const SItem &item, const SVec4 &min, const SVec4 &max)
{
    return item.min.x < max.x && min.x < item.max.x && item.min.y < max.y && min.y < item.max.y &&
           item.min.z < max.z && min.z < item.max.z;
}

// Every node below a clean entry: parent links, counts, zeroed spare slots,
// boxes that hold their entries, and leaf handles that the owners know.
void CheckSubtree(const SEntry &e, const SNode *parent, int &cLeaf)
{
    if (e.type == SBoundingVolumeTree::ENTRYK_Leaf) {
        ++cLeaf;
        return;
    }
    ASSERT_EQ(e.type, SBoundingVolumeTree::ENTRYK_Inner);
    const SNode *node = static_cast<const SNode *>(e.payload);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(node) & 15, 0u);
    EXPECT_EQ(node->parent, parent);
    ASSERT_TRUE(node->count >= 1 && node->count <= 8);
    for (int i = node->count; i < 8; ++i)
        EXPECT_EQ(node->entries[i].type, 0);
    for (int i = 0; i < node->count; ++i) {
        const SEntry &c = node->entries[i];
        if (c.type == SBoundingVolumeTree::ENTRYK_Removed)
            continue;
        EXPECT_TRUE(c.min.x >= e.min.x && c.min.y >= e.min.y && c.min.z >= e.min.z);
        EXPECT_TRUE(c.max.x <= e.max.x && c.max.y <= e.max.y && c.max.z <= e.max.z);
        if (c.type == SBoundingVolumeTree::ENTRYK_Leaf) {
            EXPECT_EQ(static_cast<const SItem *>(c.payload)->handle, SBoundingVolumeTree::HandleOf(node, &c));
        }
        CheckSubtree(c, node, cLeaf);
    }
}

std::vector<uint64_t> Query(SBoundingVolumeTree &tree, const SVec4 &min, const SVec4 &max)
{
    CScratchAry<uint64_t> out;
    tree.QueryBox(min, max, out);
    std::vector<uint64_t> a(out.begin(), out.end());
    std::sort(a.begin(), a.end());
    return a;
}

SItem *PItemOf(uint64_t handle)
{
    return static_cast<SItem *>(SBoundingVolumeTree::PEntryFromHandle(handle)->payload);
}

class BoundingVolumeTree : public testing::Test
{
protected:
    void SetUp() override
    {
        PAllocStack()->PushMark();
        m_cNodeBefore = SBoundingVolumeTree::PSlotHeapNode()->m_cSlotUsed;
    }
    void TearDown() override
    {
        m_tree.Clear();
        EXPECT_EQ(SBoundingVolumeTree::PSlotHeapNode()->m_cSlotUsed, m_cNodeBefore);
        PAllocStack()->PopMark();
    }

    SItem Box(float x, float y, float z, float size)
    {
        SItem item;
        item.min = {x, y, z, 0};
        item.max = {x + size, y + size, z + size, 0};
        return item;
    }

    CItemTree m_tree;
    int m_cNodeBefore = 0;
};

} // namespace

TEST_F(BoundingVolumeTree, FirstLeafLivesInTheRootAndTheSecondMakesANode)
{
    SItem a = Box(0, 0, 0, 1), b = Box(5, 0, 0, 1);
    ASSERT_TRUE(m_tree.FInsert(a));
    EXPECT_EQ(a.handle, reinterpret_cast<uintptr_t>(&m_tree.m_entryRoot) | 15);
    EXPECT_EQ(SBoundingVolumeTree::PEntryFromHandle(a.handle), &m_tree.m_entryRoot);
    EXPECT_EQ(Query(m_tree, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}), std::vector<uint64_t>{a.handle});

    m_tree.aPlaced.clear();
    ASSERT_TRUE(m_tree.FInsert(b));
    ASSERT_EQ(m_tree.m_entryRoot.type, SBoundingVolumeTree::ENTRYK_Inner);
    const SNode *node = static_cast<const SNode *>(m_tree.m_entryRoot.payload);
    EXPECT_EQ(node->count, 2);
    EXPECT_EQ(node->entries[0].payload, &b);
    EXPECT_EQ(node->entries[1].payload, &a);
    EXPECT_EQ(m_tree.aPlaced, (std::vector<SItem *>{&b, &a}));
    EXPECT_EQ(b.handle, reinterpret_cast<uintptr_t>(node) | 0);
    EXPECT_EQ(a.handle, reinterpret_cast<uintptr_t>(node) | 1);
    EXPECT_TRUE(VecNear(m_tree.m_entryRoot.min, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(VecNear(m_tree.m_entryRoot.max, {6, 1, 1, 0}, 0));
}

TEST_F(BoundingVolumeTree, NinthLeafPairsTheCheapestItemsOneLevelDown)
{
    std::vector<SItem> aItem;
    for (int i = 0; i < 8; ++i)
        aItem.push_back(Box(10.0f * float(i), 0, 0, 1));
    aItem.push_back(Box(30.5f, 0, 0, 1)); // closest to the item at 30
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m_tree.FInsert(aItem[i]));
    const SNode *root = static_cast<const SNode *>(m_tree.m_entryRoot.payload);
    EXPECT_EQ(root->count, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(root->entries[i].type, SBoundingVolumeTree::ENTRYK_Leaf);

    ASSERT_TRUE(m_tree.FInsert(aItem[8]));
    EXPECT_EQ(root->count, 8);
    int cInner = 0;
    for (int i = 0; i < 8; ++i) {
        const SEntry &e = root->entries[i];
        if (e.type != SBoundingVolumeTree::ENTRYK_Inner)
            continue;
        ++cInner;
        const SNode *child = static_cast<const SNode *>(e.payload);
        ASSERT_EQ(child->count, 2);
        EXPECT_EQ(child->entries[0].payload, &aItem[8]);
        EXPECT_EQ(child->entries[1].payload, &aItem[3]);
        EXPECT_TRUE(VecNear(e.min, {30, 0, 0, 0}, 0));
        EXPECT_TRUE(VecNear(e.max, {31.5f, 1, 1, 0}, 0));
    }
    EXPECT_EQ(cInner, 1);
    int cLeaf = 0;
    CheckSubtree(m_tree.m_entryRoot, nullptr, cLeaf);
    EXPECT_EQ(cLeaf, 9);
}

TEST_F(BoundingVolumeTree, TouchingBoxesDoNotOverlap)
{
    SItem a = Box(0, 0, 0, 2), b = Box(4, 0, 0, 2);
    m_tree.FInsert(a);
    m_tree.FInsert(b);
    EXPECT_TRUE(Query(m_tree, {2, 1, 1, 0}, {2, 1, 1, 0}).empty()); // on a's face
    EXPECT_TRUE(Query(m_tree, {2, 0, 0, 0}, {4, 2, 2, 0}).empty()); // the gap between them
    EXPECT_EQ(Query(m_tree, {1.99f, 1, 1, 0}, {1.99f, 1, 1, 0}), std::vector<uint64_t>{a.handle});
}

TEST_F(BoundingVolumeTree, RemovalMarksUntilTheNextInsertionTidies)
{
    SItem a = Box(0, 0, 0, 1);
    m_tree.FInsert(a);
    m_tree.RemoveItem(a);
    EXPECT_EQ(m_tree.m_entryRoot.type, SBoundingVolumeTree::ENTRYK_Removed);
    EXPECT_TRUE(Query(m_tree, {-10, -10, -10, 0}, {10, 10, 10, 0}).empty());

    std::vector<SItem> aItem;
    for (int i = 0; i < 12; ++i)
        aItem.push_back(Box(float(i % 4) * 3, float(i / 4) * 3, 0, 1));
    for (SItem &item : aItem)
        m_tree.FInsert(item);
    const int cNodeFull = SBoundingVolumeTree::PSlotHeapNode()->m_cSlotUsed;

    // Remove every item but the first two: the leaves stay in place, skipped.
    for (size_t i = 2; i < aItem.size(); ++i)
        m_tree.RemoveItem(aItem[i]);
    EXPECT_EQ(SBoundingVolumeTree::PSlotHeapNode()->m_cSlotUsed, cNodeFull);
    EXPECT_EQ(Query(m_tree, {-1, -1, -1, 0}, {20, 20, 20, 0}).size(), 2u);
    const SEntry *pRemoved = SBoundingVolumeTree::PEntryFromHandle(aItem[5].handle);
    EXPECT_EQ(pRemoved->type, SBoundingVolumeTree::ENTRYK_Removed);

    // The next insertion drops them, frees the emptied nodes and shrinks the boxes.
    SItem c = Box(0, 3, 0, 1);
    m_tree.FInsert(c);
    const SNode *root = static_cast<const SNode *>(m_tree.m_entryRoot.payload);
    EXPECT_EQ(root->count, 3);
    EXPECT_EQ(SBoundingVolumeTree::PSlotHeapNode()->m_cSlotUsed - m_cNodeBefore, 1);
    EXPECT_TRUE(VecNear(m_tree.m_entryRoot.max, {4, 4, 1, 0}, 0));
    int cLeaf = 0;
    CheckSubtree(m_tree.m_entryRoot, nullptr, cLeaf);
    EXPECT_EQ(cLeaf, 3);
}

TEST_F(BoundingVolumeTree, RejectsNonLeafAndNonFiniteEntries)
{
    SItem a = Box(0, 0, 0, 1);
    SEntry e = {};
    e.min = a.min;
    e.max = a.max;
    e.payload = &a;
    e.type = SBoundingVolumeTree::ENTRYK_Inner;
    EXPECT_FALSE(m_tree.Insert(e));
    e.type = SBoundingVolumeTree::ENTRYK_Leaf;
    e.max.y = INFINITY;
    EXPECT_FALSE(m_tree.Insert(e));
    e.max.y = NAN;
    EXPECT_FALSE(m_tree.Insert(e));
    EXPECT_EQ(m_tree.m_entryRoot.type, SBoundingVolumeTree::ENTRYK_Removed);
    m_tree.Remove(0); // no leaf: ignored
    m_tree.Remove(reinterpret_cast<uintptr_t>(&m_tree.m_entryRoot) | 9);
}

// The tree answers exactly what a scan of all live boxes answers, through
// insertions, removals and moves.
TEST_F(BoundingVolumeTree, QueriesMatchBruteForceOverTenThousandBoxes)
{
    constexpr int s_cItem = 10000;
    mathtest::SRandom rnd(148);
    std::vector<SItem> aItem(s_cItem);
    for (SItem &item : aItem) {
        const SVec4 p = rnd.Vec(-500, 500, 0);
        const SVec4 size = rnd.Vec(0.5f, 20, 0);
        item.min = p;
        item.max = p + size;
        ASSERT_TRUE(m_tree.FInsert(item));
    }

    auto check = [&](const char *pszStage) {
        SCOPED_TRACE(pszStage);
        int cLeaf = 0;
        CheckSubtree(m_tree.m_entryRoot, nullptr, cLeaf);
        mathtest::SRandom rndQuery(7);
        for (int q = 0; q < 40; ++q) {
            SVec4 min = rndQuery.Vec(-520, 520, 0);
            const float extent = q % 4 == 0 ? 0.0f : rndQuery.Float(1, q % 4 == 3 ? 400.0f : 60.0f);
            const SVec4 max = min + SVec4{extent, extent, extent, 0};
            std::vector<uint64_t> aExpected;
            for (const SItem &item : aItem) {
                if (item.fLive && FOverlap(item, min, max))
                    aExpected.push_back(item.handle);
            }
            std::sort(aExpected.begin(), aExpected.end());
            const std::vector<uint64_t> aGot = Query(m_tree, min, max);
            ASSERT_EQ(aGot, aExpected) << "query " << q;
            for (uint64_t h : aGot)
                EXPECT_EQ(PItemOf(h)->handle, h);
        }
        const std::vector<uint64_t> aAll = Query(m_tree, {-1e4f, -1e4f, -1e4f, 0}, {1e4f, 1e4f, 1e4f, 0});
        EXPECT_EQ(int(aAll.size()),
                  int(std::count_if(aItem.begin(), aItem.end(), [](const SItem &i) { return i.fLive; })));
    };
    check("built");

    // Remove a third, then move a third (remove and re-insert elsewhere).
    for (int i = 0; i < s_cItem; i += 3)
        m_tree.RemoveItem(aItem[i]);
    check("removed");
    for (int i = 1; i < s_cItem; i += 3) {
        m_tree.RemoveItem(aItem[i]);
        const SVec4 offset = rnd.Vec(-30, 30, 0);
        aItem[i].min += offset;
        aItem[i].max += offset;
        ASSERT_TRUE(m_tree.FInsert(aItem[i]));
    }
    check("moved");
    for (int i = 0; i < s_cItem; i += 3)
        ASSERT_TRUE(m_tree.FInsert(aItem[i]));
    check("re-inserted");
}

// A tree deeper than the query's local stack still reports every leaf.
TEST_F(BoundingVolumeTree, DeepTreesLoseNoSubtreeInQueries)
{
    constexpr int s_cLevel = 60;
    constexpr int s_cSide = 7;
    std::vector<SItem> aItem(s_cLevel * s_cSide);
    auto pnodeNew = [](SNode *parent) {
        SNode *node = static_cast<SNode *>(SBoundingVolumeTree::PSlotHeapNode()->PvAlloc());
        *node = {};
        node->parent = parent;
        return node;
    };
    auto innerEntry = [](SNode *node) {
        SEntry e = {};
        e.min = {-1, -1, -1, 0};
        e.max = {1, 1, 1, 0};
        e.type = SBoundingVolumeTree::ENTRYK_Inner;
        e.payload = node;
        return e;
    };
    // Each level: seven side nodes holding one leaf each, then the next level
    // in the last slot, so the depth-first stack grows by seven per level.
    SNode *top = pnodeNew(nullptr);
    m_tree.m_entryRoot = innerEntry(top);
    SNode *level = top;
    for (int l = 0; l < s_cLevel; ++l) {
        for (int s = 0; s < s_cSide; ++s) {
            SNode *side = pnodeNew(level);
            SItem &item = aItem[l * s_cSide + s];
            side->count = 1;
            side->entries[0] = innerEntry(nullptr);
            side->entries[0].type = SBoundingVolumeTree::ENTRYK_Leaf;
            side->entries[0].payload = &item;
            item.handle = SBoundingVolumeTree::HandleOf(side, &side->entries[0]);
            level->entries[level->count++] = innerEntry(side);
        }
        if (l + 1 < s_cLevel) {
            SNode *next = pnodeNew(level);
            level->entries[level->count++] = innerEntry(next);
            level = next;
        }
    }
    const std::vector<uint64_t> aGot = Query(m_tree, {0, 0, 0, 0}, {0, 0, 0, 0});
    std::vector<uint64_t> aExpected;
    for (const SItem &item : aItem)
        aExpected.push_back(item.handle);
    std::sort(aExpected.begin(), aExpected.end());
    EXPECT_EQ(aGot, aExpected);
}
