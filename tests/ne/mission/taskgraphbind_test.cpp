#include "ne/damage/blackboard.h"
#include "ne/online/netconfig.h"
#include "ne/script/variant.h"
#include "tests/ne/mission/taskgraphfixture.h"

#include <cstring>

namespace {

// Six nested nodes, instances linked by successors, one close condition, one branch slot.
constexpr const char *kszGraph = "node n0\n"
                                 "node n1\n"
                                 "node n2\n"
                                 "node n3\n"
                                 "node n4\n"
                                 "node n5\n"
                                 "inst a node=n0\n"
                                 "inst b node=n1\n"
                                 "inst c node=n1\n"
                                 "next a b c\n"
                                 "close c a\n"
                                 "branch n1 pick b c\n"
                                 "fact LEVEL int 3\n"
                                 "entry a\n";

} // namespace

TEST_F(STaskGraphFixture, CompiledGraphBindsWithItsRecordsAndFacts)
{
    Bind(kszGraph);
    EXPECT_EQ(m_mgr.m_nLive, 1);
    EXPECT_EQ(m_mgr.m_cinst, 3);
    EXPECT_EQ(m_mgr.m_cnode, 6);
    EXPECT_EQ(States(), "000"); // nothing is available until the save data is applied
    EXPECT_EQ(m_mgr.PTaskNodeOfInstance(I("b")->m_i), N("n1"));
    const uint64_t hashLevel = uint64_t(HashName("LEVEL"));
    EXPECT_EQ(m_mgr.m_pbb->ValueGet(1, &hashLevel, CVariant()).GetInt(), 3);
    const int cBind = m_mgr.m_cBind;
    Bind(kszGraph);
    EXPECT_EQ(m_mgr.m_cBind, cBind + 1);
    EXPECT_EQ(States(), "000");
    m_mgr.ResetTaskGraph();
    EXPECT_EQ(m_mgr.m_cBind, cBind + 2);
    EXPECT_EQ(m_mgr.m_nLive, 0);
}

class TaskGraphFaults : public STaskGraphFixture, public ::testing::WithParamInterface<TGCFAULTK>
{
};

TEST_P(TaskGraphFaults, DamagedImageIsRefusedAndLeavesTheManagerUnbound)
{
    std::string strError;
    ASSERT_TRUE(TgcCompile(kszGraph, &m_blob, &strError)) << strError;
    ASSERT_TRUE(TgcApplyFault(&m_blob, GetParam()));
    ASSERT_TRUE(m_graph.FLoad(m_blob.data(), m_blob.size()));
    CTaskGraphBlob graphGood;
    std::vector<uint8_t> blobGood;
    ASSERT_TRUE(TgcCompile(kszGraph, &blobGood, &strError));
    ASSERT_TRUE(graphGood.FLoad(blobGood.data(), blobGood.size()));
    ASSERT_TRUE(m_mgr.Bind(graphGood.PImage(), graphGood.CbImage()));

    EXPECT_FALSE(m_mgr.Bind(m_graph.PImage(), m_graph.CbImage()));
    EXPECT_EQ(m_mgr.m_pimage, nullptr);
    EXPECT_EQ(m_mgr.m_nLive, 0);
    EXPECT_EQ(m_mgr.m_cinst, 0);
    EXPECT_EQ(m_mgr.RunStateByIndex(0), -1);
}

INSTANTIATE_TEST_SUITE_P(EveryFault, TaskGraphFaults,
                         ::testing::Values(TGCFAULTK_InstCount, TGCFAULTK_NodeIndex, TGCFAULTK_LinkRange,
                                           TGCFAULTK_LinkIndex, TGCFAULTK_SuccessorBelow,
                                           TGCFAULTK_ParentCycle, TGCFAULTK_ParentDeep, TGCFAULTK_CloseIndex,
                                           TGCFAULTK_RangeEnd, TGCFAULTK_PointerOutside,
                                           TGCFAULTK_BranchIndex),
                         [](const ::testing::TestParamInfo<TGCFAULTK> &info) {
                             std::string str = PszTgcFault(info.param);
                             for (char &ch : str)
                                 ch = ch == '-' ? '_' : ch;
                             return str;
                         });

TEST(TaskGraphBlob, DamagedBlobIsRefused)
{
    std::vector<uint8_t> blob;
    std::string strError;
    ASSERT_TRUE(TgcCompile("inst a\ninst b\nnext a b\n", &blob, &strError));
    CTaskGraphBlob graph;
    ASSERT_TRUE(graph.FLoad(blob.data(), blob.size()));
    std::vector<uint8_t> blobShort(blob.begin(), blob.end() - 4);
    EXPECT_FALSE(graph.FLoad(blobShort.data(), blobShort.size()));
    std::vector<uint8_t> blobFixup = blob;
    const uint32_t offOutside = 0xfffffff8u;
    std::memcpy(&blobFixup[blobFixup.size() - 4], &offOutside, 4);
    EXPECT_FALSE(graph.FLoad(blobFixup.data(), blobFixup.size()));
    EXPECT_FALSE(graph.FLoad("TGB0", 4));
}

TEST(TaskGraphCompiler, MistakesNameTheirLine)
{
    std::vector<uint8_t> blob;
    std::string strError;
    EXPECT_FALSE(TgcCompile("inst a\ninst b\nnext b a\n", &blob, &strError));
    EXPECT_EQ(strError.rfind("line 3:", 0), 0u) << strError;
    EXPECT_FALSE(TgcCompile("inst a\nelem a rule int:X\n", &blob, &strError));
    EXPECT_EQ(strError.rfind("line 2:", 0), 0u) << strError;
}

TEST_F(STaskGraphFixture, LinkingRegistersTheConfigurationKeys)
{
    std::string strError;
    ASSERT_TRUE(TgcCompile("inst a\nconfig task_key_one task_key_two\n", &m_blob, &strError)) << strError;
    ASSERT_TRUE(m_graph.FLoad(m_blob.data(), m_blob.size()));
    ASSERT_TRUE(m_mgr.OnGraphLinked(m_graph.PImage(), m_graph.CbImage()));
    EXPECT_EQ(PNetConfigManager()->RegisteredKind(uint64_t(HashName("task_key_two"))), 1);
    EXPECT_EQ(PNetConfigManager()->RegisteredKind(uint64_t(HashName("task_key_three"))), -1);
}

TEST_F(STaskGraphFixture, GoingLiveNeedsABoundGraphAndLeavesTheQueueEmpty)
{
    m_mgr.GoLive(nullptr, 1);
    EXPECT_EQ(m_mgr.m_nLive, 0);
    Bind("inst a\ninst b\nelem a auto\nnext a b\nautoroot a\nentry a\n");
    m_mgr.GoLive(nullptr, 1);
    EXPECT_EQ(m_mgr.m_nLive, 2);
    EXPECT_EQ(m_mgr.m_grfGameMode, 1u);
    EXPECT_EQ(m_mgr.m_aryevent.C(), 0);
    EXPECT_EQ(States(), "21"); // the entry completes itself, which opens b
}
