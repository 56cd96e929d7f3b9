#include "ne/file/objrefstack.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using SObjRefStackFixture = SWorldObjectsFixture;

std::vector<CLo *> PreOrder(CLo *ploRoot)
{
    std::vector<CLo *> aplo;
    CObjRefStack stack;
    stack.Init(ploRoot);
    while (CLo *plo = stack.PNext())
        aplo.push_back(plo);
    EXPECT_EQ(stack.PNext(), nullptr); // stays over
    return aplo;
}

std::vector<CLo *> PostOrder(CLo *ploRoot)
{
    std::vector<CLo *> aplo;
    CObjRefStack stack;
    stack.InitPostOrder(ploRoot);
    while (CLo *plo = stack.PNextPostOrder())
        aplo.push_back(plo);
    EXPECT_EQ(stack.PNextPostOrder(), nullptr);
    return aplo;
}

} // namespace

TEST_F(SObjRefStackFixture, WalksVisitParentsFirstOrChildrenFirstAndSkipTheRootsSiblings)
{
    CLo *ploRoot = PSpawn(kcidSoData, 1);
    CLo *ploA = PSpawn(kcidSoData, 2, ploRoot);
    CLo *ploB = PSpawn(kcidSoData, 3, ploRoot);
    CLo *ploC = PSpawn(kcidSoData, 4, ploA);
    CLo *ploOther = PSpawn(kcidSoData, 5); // a sibling of the root among the world's roots
    ASSERT_EQ(static_cast<CSo *>(ploRoot)->m_lolistChild.m_ploFirst, ploA);

    EXPECT_EQ(PreOrder(ploRoot), (std::vector<CLo *>{ploRoot, ploA, ploC, ploB}));
    EXPECT_EQ(PostOrder(ploRoot), (std::vector<CLo *>{ploC, ploA, ploB, ploRoot}));
    // A subtree walk stops at its own root.
    EXPECT_EQ(PreOrder(ploA), (std::vector<CLo *>{ploA, ploC}));
    EXPECT_EQ(PostOrder(ploA), (std::vector<CLo *>{ploC, ploA}));
    // Leaves, plain objects and null.
    EXPECT_EQ(PreOrder(ploOther), (std::vector<CLo *>{ploOther}));
    EXPECT_EQ(PostOrder(ploOther), (std::vector<CLo *>{ploOther}));
    CLo *ploPlain = PSpawn(kcidLoData, 6);
    EXPECT_EQ(PreOrder(ploPlain), (std::vector<CLo *>{ploPlain}));
    EXPECT_TRUE(PreOrder(nullptr).empty());
    EXPECT_TRUE(PostOrder(nullptr).empty());
}

TEST_F(SObjRefStackFixture, TreesDeeperThanTheInlineRoomAreWalkedWhole)
{
    constexpr int cLevel = 150;
    std::vector<CLo *> aploChain;
    CLo *ploParent = nullptr;
    for (int i = 0; i < cLevel; ++i) {
        ploParent = PSpawn(kcidSoData, uint64_t(100 + i), ploParent);
        aploChain.push_back(ploParent);
    }
    // A leaf sibling at the deepest level and one just below the root.
    CLo *ploDeepSibling = PSpawn(kcidSoData, 900, aploChain[cLevel - 2]);
    CLo *ploShallow = PSpawn(kcidSoData, 901, aploChain[0]);

    std::vector<CLo *> aploPre = aploChain;
    aploPre.push_back(ploDeepSibling);
    aploPre.push_back(ploShallow);
    EXPECT_EQ(PreOrder(aploChain[0]), aploPre);

    std::vector<CLo *> aploPost;
    aploPost.push_back(aploChain[cLevel - 1]);
    aploPost.push_back(ploDeepSibling);
    for (int i = cLevel - 2; i >= 1; --i)
        aploPost.push_back(aploChain[size_t(i)]);
    aploPost.push_back(ploShallow);
    aploPost.push_back(aploChain[0]);
    EXPECT_EQ(PostOrder(aploChain[0]), aploPost);
}
