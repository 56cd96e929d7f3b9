#include "ne/core/hashname.h"
#include "ne/file/pack.h"
#include "ne/mission/taskgraph.h"
#include "ne/mission/taskgraphimage.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/online/netconfig.h"
#include "tests/ne/file/packfixture.h"
#include "tools/tgc/tgc.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int16_t kkindGraph = 9;

// A graph whose entry completes itself and opens its successor, with a configuration key: the
// key's text is reached through two linked pointers.
constexpr const char *kszGraph = "node m name=mission\n"
                                 "inst a node=m\ninst b node=m\n"
                                 "elem a auto\nnext a b\nautoroot a\nentry a\n"
                                 "config task_pack_key\n";

// Packs written by the graph compiler, loaded by the pack system and bound by the task-graph
// data object's own activation, as the game binds its graph.
class TaskGraphPack : public ::testing::Test
{
protected:
    TaskGraphPack() { qmtest::EnsurePackMemory(); }
    ~TaskGraphPack() override
    {
        g_taskgraphmgr.ResetTaskGraph();
        g_packpagepools.RunDeferredReleases();
    }
};

TEST_F(TaskGraphPack, LoadingThePackBindsTheGraphAndUnloadingDropsIt)
{
    std::string bytes, strError;
    ASSERT_TRUE(TgcCompilePack(kszGraph, kkindGraph, &bytes, &strError)) << strError;
    qmtest::CMountedPacks packs("gapack_taskgraph.tbarc", {{"testpack/graph.xpps", bytes}});
    ASSERT_EQ(packs.m_status, 0);
    CPack *ppack = PPackFindOrCreate(&g_packset, "testpack/graph", kkindGraph);
    const int32_t cBind = g_taskgraphmgr.m_cBind;
    ASSERT_EQ(qmtest::LoadPackTo(ppack, kstatePackLoaded), CPackTicket::kResultReached);

    ASSERT_NE(ppack->m_pObjectTable, nullptr);
    const SLoadable *pobj = reinterpret_cast<const SLoadable *>(ppack->m_pObjectTable[1]);
    EXPECT_EQ(pobj->m_cid, kcidTaskGraphData);
    EXPECT_EQ(g_taskgraphmgr.m_cBind, cBind + 1);
    EXPECT_EQ(g_taskgraphmgr.m_pimage, reinterpret_cast<const STaskGraphImage *>(pobj));
    ASSERT_EQ(g_taskgraphmgr.m_cinst, 2);
    ASSERT_EQ(g_taskgraphmgr.m_cnode, 1);
    const STaskPath path = g_taskgraphmgr.PathOfInst(g_taskgraphmgr.m_apinst[1]);
    ASSERT_EQ(path.m_c, 2);
    EXPECT_EQ(path.m_ahash[0], uint64_t(HashName("mission")));
    EXPECT_EQ(path.m_ahash[1], uint64_t(HashName("b")));
    EXPECT_EQ(PNetConfigManager()->RegisteredKind(uint64_t(HashName("task_pack_key"))), 1);

    g_taskgraphmgr.GoLive(nullptr, 1);
    EXPECT_EQ(g_taskgraphmgr.RunStateByIndex(0), 2);
    EXPECT_EQ(g_taskgraphmgr.RunStateByIndex(1), 1);

    ASSERT_EQ(qmtest::LoadPackTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
    EXPECT_EQ(g_taskgraphmgr.m_nLive, 0);
    EXPECT_EQ(g_taskgraphmgr.m_cinst, 0);
    EXPECT_EQ(g_taskgraphmgr.m_pimage, nullptr);
}

TEST_F(TaskGraphPack, DamagedGraphInAPackLoadsButStaysUnbound)
{
    std::vector<uint8_t> blob;
    std::string bytes, strError;
    ASSERT_TRUE(TgcCompile(kszGraph, &blob, &strError)) << strError;
    ASSERT_TRUE(TgcApplyFault(&blob, TGCFAULTK_SuccessorBelow));
    SXppsPack pack;
    ASSERT_TRUE(FTgcPackFromBlob(blob, kkindGraph, &pack, &strError)) << strError;
    ASSERT_TRUE(FXppsWrite(pack, &bytes, &strError)) << strError;
    qmtest::CMountedPacks packs("gapack_taskgraphbad.tbarc", {{"testpack/graphbad.xpps", bytes}});
    ASSERT_EQ(packs.m_status, 0);
    CPack *ppack = PPackFindOrCreate(&g_packset, "testpack/graphbad", kkindGraph);
    ASSERT_EQ(qmtest::LoadPackTo(ppack, kstatePackLoaded), CPackTicket::kResultReached);
    EXPECT_EQ(g_taskgraphmgr.m_nLive, 0);
    EXPECT_EQ(g_taskgraphmgr.m_cinst, 0);
    ASSERT_EQ(qmtest::LoadPackTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
}

TEST(TaskGraphPackForm, DamagedBlobsAreRefused)
{
    std::vector<uint8_t> blob;
    std::string strError;
    ASSERT_TRUE(TgcCompile(kszGraph, &blob, &strError)) << strError;
    SXppsPack pack;
    std::vector<uint8_t> blobShort(blob.begin(), blob.end() - 1);
    EXPECT_FALSE(FTgcPackFromBlob(blobShort, kkindGraph, &pack, &strError));
    std::vector<uint8_t> blobMagic = blob;
    blobMagic[0] = 'X';
    EXPECT_FALSE(FTgcPackFromBlob(blobMagic, kkindGraph, &pack, &strError));
    std::vector<uint8_t> blobFixup = blob;
    blobFixup[blobFixup.size() - 4] = 0xfc; // the last fix-up moved past the image
    blobFixup[blobFixup.size() - 3] = 0xff;
    EXPECT_FALSE(FTgcPackFromBlob(blobFixup, kkindGraph, &pack, &strError));
}

} // namespace
