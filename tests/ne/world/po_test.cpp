#include "ne/core/identity.h"
#include "ne/input/joy.h"
#include "ne/input/usermgr.h"
#include "ne/world/po.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kcidPoData = 723;
constexpr int32_t kidUser = 2;

struct SPoFixture : SWorldObjectsFixture
{
    SPoFixture()
    {
        if (!Users().PFind(kidUser) && !FHasId(kidUser))
            Users().AddId(kidUser);
    }
    static CIdTable &Users() { return g_gametextlanguage.m_idtable; }
    static bool FHasId(int id)
    {
        for (int32_t idAt : Users().m_aryId) {
            if (idAt == id)
                return true;
        }
        return false;
    }
    CPo *PPoNew(uint64_t nameid) { return static_cast<CPo *>(PSpawn(kcidPoData, nameid)); }
};

TEST_F(SPoFixture, UserIdMovesToTheObjectThatClaimsIt)
{
    CPo *ppoA = PPoNew(1);
    CPo *ppoB = PPoNew(2);
    ASSERT_EQ(ppoA->ClassId(), kcidPo);
    ppoA->SetUserId(kidUser);
    EXPECT_EQ(Users().PFind(kidUser), ppoA);
    ppoB->SetUserId(kidUser);
    EXPECT_EQ(ppoA->UserId(), -1);
    EXPECT_EQ(ppoB->UserId(), kidUser);
    EXPECT_EQ(Users().PFind(kidUser), ppoB);
    ppoB->SetUserId(-1);
    EXPECT_EQ(Users().PFind(kidUser), nullptr);
}

TEST_F(SPoFixture, DespawningDetachesEveryConsumerAndFreesTheUserId)
{
    SPadSlot &slot = g_usermgr.m_apadslot[1];
    const int32_t userSaved = slot.userId;
    slot.userId = kidUser;
    CPo *ppo = PPoNew(3);
    ppo->SetUserId(kidUser);
    CJoy *apjoy[3] = {};
    const int32_t abtnk[] = {1, 2};
    for (CJoy *&pjoy : apjoy) {
        pjoy = ppo->PJoyNewWithMask(5, abtnk, 2, nullptr, 0);
        ASSERT_NE(pjoy, nullptr);
        EXPECT_EQ(pjoy->PViewObject(), ppo);
        EXPECT_EQ(pjoy->m_player, 1);
    }
    EXPECT_EQ(ppo->CJoyOpen(), 3);

    std::erase(m_aploTop, ppo);
    CLo::Destroy(ppo);
    g_worldmgr.ReleaseDestroyedObjects();
    for (CJoy *pjoy : apjoy) {
        EXPECT_EQ(pjoy->PViewObject(), nullptr);
        EXPECT_EQ(pjoy->m_player, -1);
        ReleaseJoy(pjoy);
    }
    EXPECT_EQ(Users().PFind(kidUser), nullptr);
    slot.userId = userSaved;
}

TEST_F(SPoFixture, IntegratedCameraIsSpawnedOnceAndAgainAfterItDies)
{
    CPo *ppo = PPoNew(4);
    EXPECT_EQ(ppo->PIntegratedCameraCurrent(), nullptr);
    CLo *plo = ppo->PIntegratedCamera();
    ASSERT_NE(plo, nullptr);
    EXPECT_EQ(plo->ClassId(), 214);
    EXPECT_EQ(ppo->PIntegratedCamera(), plo);
    CLo::Destroy(plo);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(ppo->PIntegratedCameraCurrent(), nullptr);
    CLo *ploNew = ppo->PIntegratedCamera();
    ASSERT_NE(ploNew, nullptr);
    m_aploTop.push_back(ploNew);
}

} // namespace
