#include "ne/anim/clipstack.h"
#include "ne/anim/slotheaps.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/slotheaps.h"
#include "tests/ne/file/packfixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int16_t kkindTest = 9;

// Packs made for the test (never loaded) and the pools' use before it, which every case must
// give back.
class PackClipStacks : public ::testing::Test
{
protected:
    PackClipStacks() : m_cClipStackUsed(g_slotheapClipStack.m_cSlotUsed), m_cNodeUsed(g_slotheapPackCsFree.m_cSlotUsed)
    {
    }
    ~PackClipStacks() override
    {
        for (CPack *ppack : m_appack) {
            CBasic *pbasic = ppack;
            DropObjectRef(&pbasic);
        }
        EXPECT_EQ(g_slotheapPackCsFree.m_cSlotUsed, m_cNodeUsed);
        EXPECT_EQ(g_slotheapClipStack.m_cSlotUsed, m_cClipStackUsed);
    }

    CPack *PPack(const char *pszName)
    {
        CPack *ppack = PPackFindOrCreate(&g_packset, (std::string("cliptest/") + pszName).c_str(), kkindTest);
        m_appack.push_back(ppack);
        return ppack;
    }
    // The registered clip stacks of the pack, in list order.
    static std::vector<CAnimSet::CClipStack *> Registered(const CPack *ppack)
    {
        std::vector<CAnimSet::CClipStack *> apcs;
        for (const SPackClipStackNode *pnode = ppack->m_pcsnodeFirst; pnode; pnode = pnode->m_pnext) {
            apcs.push_back(PClipStackFromIndex(pnode->m_iclipstack));
            EXPECT_EQ(pnode->m_pnext ? pnode->m_pnext->m_pprev : ppack->m_pcsnodeLast, pnode);
        }
        return apcs;
    }

    CAnimSet m_animset;
    std::vector<CPack *> m_appack;
    int m_cClipStackUsed;
    int m_cNodeUsed;
};

} // namespace

TEST_F(PackClipStacks, PushPopAndReleaseKeepTheListAndTheStacksNodeIndexTrue)
{
    CPack *ppack = PPack("a");
    CAnimSet::CClipStack *apcs[3];
    for (auto *&pcs : apcs) {
        pcs = PClipStackNew(&m_animset);
        ASSERT_NE(pcs, nullptr);
        ppack->PushClipStack(&m_animset, IClipStackOf(pcs));
        EXPECT_EQ(pcs->m_ppack, ppack);
        EXPECT_GE(pcs->m_inodePack, 0);
    }
    EXPECT_EQ(Registered(ppack), (std::vector<CAnimSet::CClipStack *>{apcs[0], apcs[1], apcs[2]}));

    // Popping the middle one, or popping it again, or popping a stack of no pack.
    ppack->PopClipStack(&m_animset, IClipStackOf(apcs[1]));
    ppack->PopClipStack(&m_animset, IClipStackOf(apcs[1]));
    EXPECT_EQ(apcs[1]->m_inodePack, -1);
    EXPECT_EQ(apcs[1]->m_ppack, nullptr);
    EXPECT_EQ(Registered(ppack), (std::vector<CAnimSet::CClipStack *>{apcs[0], apcs[2]}));

    // A stack released by its animation set leaves the list on its own.
    ReleaseClipStack(&m_animset, apcs[0]);
    EXPECT_EQ(Registered(ppack), (std::vector<CAnimSet::CClipStack *>{apcs[2]}));

    // Unloading releases what is still registered; the popped one lives on.
    ppack->ReleaseClipStacks();
    EXPECT_TRUE(Registered(ppack).empty());
    EXPECT_EQ(ppack->m_pcsnodeLast, nullptr);
    EXPECT_EQ(g_slotheapClipStack.m_cSlotUsed, m_cClipStackUsed + 1);
    ReleaseClipStack(&m_animset, apcs[1]);
}

TEST_F(PackClipStacks, AStackMovesBetweenPacksAndOutlivesAPackThatDies)
{
    CPack *ppackA = PPack("a");
    CPack *ppackB = PPack("b");
    CAnimSet::CClipStack *pcs = PClipStackNew(&m_animset);
    ppackA->PushClipStack(&m_animset, IClipStackOf(pcs));
    ppackB->PushClipStack(&m_animset, IClipStackOf(pcs));
    EXPECT_TRUE(Registered(ppackA).empty());
    EXPECT_EQ(Registered(ppackB), (std::vector<CAnimSet::CClipStack *>{pcs}));
    ppackA->PopClipStack(&m_animset, IClipStackOf(pcs)); // not A's: nothing
    EXPECT_EQ(pcs->m_ppack, ppackB);

    // Indices that name no clip stack are ignored.
    ppackA->PushClipStack(&m_animset, -1);
    ppackA->PushClipStack(&m_animset, 1 << 30);
    EXPECT_TRUE(Registered(ppackA).empty());

    // The pack dies first: the stack forgets it and is released later without touching it.
    m_appack.pop_back();
    CBasic *pbasic = ppackB;
    DropObjectRef(&pbasic);
    EXPECT_EQ(pcs->m_ppack, nullptr);
    EXPECT_EQ(pcs->m_inodePack, -1);
    ReleaseClipStack(&m_animset, pcs);
}
