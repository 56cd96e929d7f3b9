#include "ne/scene/scenetargettable.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Chain = std::vector<const SSceneTargetTable *>;

// Every test starts and ends with no current table, as before the first frame.
class SceneTargetTable : public testing::Test
{
protected:
    void SetUp() override { g_pSceneTargets = nullptr; }
    void TearDown() override { g_pSceneTargets = nullptr; }

    // The tables from the current one back to the first pushed, stopping at a loop.
    static Chain CurrentChain()
    {
        Chain chain;
        for (const SSceneTargetTable *p = g_pSceneTargets; p && chain.size() <= 8; p = p->m_pPrev)
            chain.push_back(p);
        return chain;
    }
};

TEST_F(SceneTargetTable, PushClearsEverySlotAndLinksAtTheHead)
{
    SSceneTargetTable outer;
    SSceneTargetTable table;
    // A stack record holds garbage before it is pushed.
    for (int i = 0; i < kcSceneTargetSlot; ++i)
        table.m_aprts[i] = reinterpret_cast<CRenderTargetSet *>(uintptr_t(0x1000 + i));
    table.m_pPrev = &table;
    PushSceneTargetTable(&outer);
    PushSceneTargetTable(&table);

    EXPECT_EQ(CurrentChain(), (Chain{&table, &outer}));
    for (int i = 0; i < kcSceneTargetSlot; ++i)
        EXPECT_EQ(table.m_aprts[i], nullptr) << "slot " << i;
}

TEST_F(SceneTargetTable, PopRestoresTheTableCurrentBeforeThePush)
{
    SSceneTargetTable outer;
    SSceneTargetTable table;
    PushSceneTargetTable(&outer);
    PushSceneTargetTable(&table);

    EXPECT_TRUE(PopSceneTargetTable(&table));
    EXPECT_EQ(CurrentChain(), (Chain{&outer}));
    EXPECT_TRUE(PopSceneTargetTable(&outer));
    EXPECT_EQ(g_pSceneTargets, nullptr);
}

// Two tables pushed in one frame and popped in either order leave the chain as it was.
TEST_F(SceneTargetTable, TwoTablesPoppedInEitherOrderRestoreTheHead)
{
    for (const bool fPushOrder : {true, false}) {
        SCOPED_TRACE(fPushOrder ? "push order" : "reverse order");
        SSceneTargetTable outer;
        SSceneTargetTable a;
        SSceneTargetTable b;
        PushSceneTargetTable(&outer);
        PushSceneTargetTable(&a);
        PushSceneTargetTable(&b);

        EXPECT_TRUE(PopSceneTargetTable(fPushOrder ? &a : &b));
        EXPECT_EQ(CurrentChain(), fPushOrder ? (Chain{&b, &outer}) : (Chain{&a, &outer}));
        EXPECT_TRUE(PopSceneTargetTable(fPushOrder ? &b : &a));
        EXPECT_EQ(CurrentChain(), (Chain{&outer}));

        EXPECT_TRUE(PopSceneTargetTable(&outer));
        EXPECT_EQ(g_pSceneTargets, nullptr);
    }
}

TEST_F(SceneTargetTable, PopOfATableNotInTheChainChangesNothing)
{
    SSceneTargetTable table;
    SSceneTargetTable stranger;
    PushSceneTargetTable(&table);

    EXPECT_FALSE(PopSceneTargetTable(&stranger));
    EXPECT_FALSE(PopSceneTargetTable(nullptr));
    EXPECT_EQ(CurrentChain(), (Chain{&table}));

    EXPECT_TRUE(PopSceneTargetTable(&table));
    EXPECT_FALSE(PopSceneTargetTable(&table));
    EXPECT_EQ(g_pSceneTargets, nullptr);
}

// Pushing a table again moves it to the head instead of linking it to itself.
TEST_F(SceneTargetTable, PushingALinkedTableAgainKeepsTheChainFinite)
{
    SSceneTargetTable a;
    SSceneTargetTable b;
    PushSceneTargetTable(&a);
    PushSceneTargetTable(&b);
    PushSceneTargetTable(&a);

    EXPECT_EQ(CurrentChain(), (Chain{&a, &b}));
}

} // namespace
