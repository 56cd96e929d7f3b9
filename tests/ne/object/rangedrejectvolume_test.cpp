#include "ne/object/rangedrejectvolume.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kcidRangedCombatRejectVolumeData = 904;

struct SRejectFixture : SWorldObjectsFixture
{
    CRangedCombatRejectVolume *PSpawnVolume(uint64_t nameid, const SVec4 &pos)
    {
        CLo *plo = PSpawn(kcidRangedCombatRejectVolumeData, nameid);
        EXPECT_EQ(plo->ClassId(), kcidRangedCombatRejectVolume);
        auto *pvolume = static_cast<CRangedCombatRejectVolume *>(plo);
        pvolume->m_vecHalfExtents = {10, 10, 10, 0};
        pvolume->SetPosWorld(pos);
        return pvolume;
    }
};

} // namespace

TEST_F(SRejectFixture, RemovedVolumeLeavesTheListToTheLastOneAndIsNoLongerRecorded)
{
    std::vector<CRangedCombatRejectVolume *> &apvolume = g_rangedrejectmonitor.m_apvolume;
    CRangedCombatRejectVolume *pA = PSpawnVolume(1, {0, 0, 0, 1});
    CRangedCombatRejectVolume *pB = PSpawnVolume(2, {100, 0, 0, 1});
    CRangedCombatRejectVolume *pC = PSpawnVolume(3, {200, 0, 0, 1});
    ASSERT_EQ(apvolume, (std::vector<CRangedCombatRejectVolume *>{pA, pB, pC}));
    EXPECT_TRUE(CRangedCombatRejectVolume::FListedVolumeContains({205, 0, 0, 1}));
    EXPECT_FALSE(CRangedCombatRejectVolume::FListedVolumeContains({150, 0, 0, 1}));

    g_rangedrejectmonitor.m_pvolumeRecorded = pA;
    pA->RequestRemove();
    EXPECT_EQ(apvolume, (std::vector<CRangedCombatRejectVolume *>{pC, pB}));
    EXPECT_EQ(pC->m_iMonitor, 0);
    EXPECT_EQ(pA->m_iMonitor, -1);
    EXPECT_EQ(g_rangedrejectmonitor.m_pvolumeRecorded, nullptr);
    EXPECT_FALSE(CRangedCombatRejectVolume::FListedVolumeContains({5, 0, 0, 1}));

    pA->RequestAdd(); // back at the end
    EXPECT_EQ(apvolume, (std::vector<CRangedCombatRejectVolume *>{pC, pB, pA}));
    EXPECT_EQ(pA->m_iMonitor, 2);
    DestroyAll();
    EXPECT_TRUE(apvolume.empty());
}
