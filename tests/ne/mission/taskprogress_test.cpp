#include "ne/mission/taskprogress.h"
#include "ne/online/trophymgr.h"
#include "ne/profile/profiledata.h"
#include "ne/profile/savefile.h"
#include "tests/ne/mission/taskgraphfixture.h"

#include <memory>

namespace {

constexpr const char *kszGraph = "node m\ninst a node=m\ninst b node=m\ninst c node=m\ninst d node=m\n"
                                 "next a b\nnext b c\nnext c d\nentry a\n";
// The same graph in a newer build: b renamed.
constexpr const char *kszRenamed =
    "node m\ninst a node=m\ninst b name=bee node=m\ninst c node=m\ninst d node=m\n"
    "next a b\nnext b c\nnext c d\nentry a\n";

// The record as the profile's save writes it and reads it back.
SWorldProgress ThroughSaveFile(const SWorldProgress &progress)
{
    SProfileData data;
    data.m_aworld.push_back(progress);
    std::vector<uint8_t> ab(kcbSaveBuffer);
    const int32_t cb = WriteSaveBuffer(data, ab.data());
    EXPECT_GT(cb, 0);
    auto pdata = std::make_unique<SProfileData>();
    EXPECT_EQ(ReadSaveFile(ab.data(), cb, pdata.get()), SAVEREAD_Ok);
    EXPECT_EQ(pdata->m_aworld.size(), 1u);
    return pdata->m_aworld.empty() ? SWorldProgress() : pdata->m_aworld[0];
}

} // namespace

TEST_F(STaskGraphFixture, ProgressRoundTripsThroughTheSaveFile)
{
    Live(kszGraph);
    SetAndCommit("b", TGTS_Complete);
    m_mgr.SetTaskFlagBits(I("c"), kgrfTaskDiscovered, 0, ~0ull);
    SWorldProgress progress;
    uint64_t hashTracked = ~0ull;
    m_mgr.WriteProgress(&progress, &hashTracked);
    const std::string strStates = States();
    const uint8_t grfC = m_mgr.TaskFlagsOf(I("c"));
    ASSERT_EQ(strStates, "2210");

    const SWorldProgress progressRead = ThroughSaveFile(progress);
    EXPECT_EQ(progressRead.m_nWord, -1); // the layout is rebuilt on the next write
    Bind(kszGraph);
    m_mgr.GoLive(&progressRead, 1);
    EXPECT_EQ(States(), strStates);
    EXPECT_EQ(m_mgr.TaskFlagsOf(I("c")), grfC);
}

TEST_F(STaskGraphFixture, WritingTwiceKeepsTheLayout)
{
    Live(kszGraph);
    SWorldProgress progress;
    m_mgr.WriteProgress(&progress, nullptr);
    const std::vector<uint64_t> aqwNames(progress.m_aqwBits.begin(), progress.m_aqwBits.end());
    ASSERT_EQ(progress.m_aentry.C(), 4);
    const uint16_t iNameB = progress.m_aentry[1].m_av[1];
    SetAndCommit("c", TGTS_Complete);
    m_mgr.WriteProgress(&progress, nullptr);
    EXPECT_EQ(std::vector<uint64_t>(progress.m_aqwBits.begin(), progress.m_aqwBits.end()), aqwNames);
    ASSERT_EQ(progress.m_aentry.C(), 4);
    EXPECT_EQ(progress.m_aentry[1].m_av[1], iNameB);
    EXPECT_EQ(int8_t(progress.m_aentry[2].m_a), TGTS_Complete);
}

TEST_F(STaskGraphFixture, RenamedTaskLosesOnlyItsOwnState)
{
    Live(kszGraph);
    SetAndCommit("c", TGTS_Complete);
    SWorldProgress progress;
    m_mgr.WriteProgress(&progress, nullptr);
    Bind(kszRenamed);
    m_mgr.GoLive(&progress, 1);
    // a and c keep "complete"; bee has no entry and is worked out again from its neighbours.
    EXPECT_EQ(m_mgr.RunStateByIndex(0), TGTS_Complete);
    EXPECT_EQ(m_mgr.RunStateByIndex(2), TGTS_Complete);
    EXPECT_EQ(m_mgr.m_ainststate[1].SavedRunState(), 0);
    EXPECT_EQ(m_mgr.m_ainststate[2].SavedRunState(), TGTS_Complete);
}

TEST_F(STaskGraphFixture, DamagedSavedEntriesAreSkipped)
{
    Live(kszGraph);
    SetAndCommit("b", TGTS_Complete);
    SWorldProgress progress;
    m_mgr.WriteProgress(&progress, nullptr);
    progress.m_aentry[0].m_a = 7;                                    // state outside -1..2
    progress.m_aentry[1].m_av[0] = uint16_t(progress.m_aqwBits.C()); // name past the names
    progress.m_aentry[2].m_cv = 6;                                   // six names
    UpsertMap(&progress.m_mpii, 99, 5);                              // entry past the entries
    EXPECT_FALSE(FTaskProgressEntryValid(progress, progress.m_aentry[0]));
    EXPECT_FALSE(FTaskProgressEntryValid(progress, progress.m_aentry[1]));
    EXPECT_FALSE(FTaskProgressEntryValid(progress, progress.m_aentry[2]));
    Bind(kszGraph);
    m_mgr.GoLive(&progress, 1);
    EXPECT_EQ(States(), "1000"); // nothing usable: a new game
    EXPECT_EQ(m_mgr.m_mpOrderStamp.C(), 0);
}

TEST_F(STaskGraphFixture, InstanceOutsideTheGameModeKeepsItsSavedValues)
{
    Live("inst a\ninst m mode=1\nentry a m\n");
    SetAndCommit("m", TGTS_Complete); // worked out directly, as a loaded co-op state would be
    SWorldProgress progress;
    m_mgr.WriteProgress(&progress, nullptr);
    EXPECT_EQ(int8_t(progress.m_aentry[1].m_a), 0); // mode 1 lies outside story mask 1 (bit 0)
    EXPECT_EQ(int8_t(progress.m_aentry[0].m_a), TGTS_Available);
}

TEST(TaskProgressMerge, CarriedEntriesMoveByPath)
{
    SWorldProgress src;
    src.m_aqwBits.Append(11);
    src.m_aqwBits.Append(22);
    SWorldEntry entry;
    entry.m_a = TGTS_Complete;
    entry.m_b = 1;
    entry.m_d = 0x10;
    entry.m_av[0] = 0;
    entry.m_av[1] = 1;
    entry.m_cv = 2;
    src.m_aentry.Append(entry);
    entry.m_b = 0; // not carried
    entry.m_av[1] = 0;
    src.m_aentry.Append(entry);
    SWorldProgress dst;
    MergeProgress(&dst, src);
    ASSERT_EQ(dst.m_aentry.C(), 1);
    EXPECT_EQ(dst.m_aentry[0].m_a, TGTS_Complete);
    STaskPath path;
    ASSERT_TRUE(FTaskProgressEntryPath(dst, dst.m_aentry[0], &path));
    EXPECT_EQ(path, (STaskPath{{11, 22}, 2}));
    src.m_aentry[0].m_a = TGTS_Available;
    MergeProgress(&dst, src);
    ASSERT_EQ(dst.m_aentry.C(), 1);
    EXPECT_EQ(dst.m_aentry[0].m_a, TGTS_Available);
}

TEST_F(STaskGraphFixture, SavedTrophiesUnlockWhereTheSavedStateReachesTheirThreshold)
{
    constexpr const char *kszTrophies = "inst a\ninst b\nelem a kind 30 amount=7 threshold=2\n"
                                        "elem b kind 30 amount=8 threshold=2\nentry a b\n";
    Live(kszTrophies);
    SetAndCommit("a", TGTS_Complete);
    SWorldProgress progress;
    m_mgr.WriteProgress(&progress, nullptr);
    // The trophies are read against the process's one manager.
    ASSERT_TRUE(PTaskGraphMgr()->Bind(m_graph.PImage(), m_graph.CbImage()));
    g_trophymgr.m_aryRequest.m_c = 0;
    ApplySavedTrophies(progress);
    ASSERT_EQ(g_trophymgr.m_aryRequest.C(), 1);
    EXPECT_EQ(g_trophymgr.m_aryRequest[0].kind, 1);
    EXPECT_EQ(g_trophymgr.m_aryRequest[0].trophy, 7);
    g_trophymgr.m_aryRequest.m_c = 0;
    PTaskGraphMgr()->ResetTaskGraph();
}
