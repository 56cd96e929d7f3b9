#include "ne/camera/cm.h"
#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terrainfocus.h"
#include "ne/object/lolist.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/gamemode.h"
#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(WorldState, TagsAreRemovedByMode)
{
    const struct
    {
        int32_t mode;
        int32_t tag;
        bool fRemoved;
    } acase[] = {
        {0, -1, false}, {1, -1, false}, {2, -1, false}, {3, -1, false}, {0, 0, false}, {1, 0, true},
        {2, 0, false},  {3, 0, false},  {0, 2, true},   {1, 2, true},   {2, 2, false}, {3, 2, true},
    };
    const int32_t modeSaved = g_worldmgr.m_worldStateMode;
    for (const auto &c : acase) {
        g_worldmgr.m_worldStateMode = c.mode;
        EXPECT_EQ(g_worldmgr.FIsRemovedByWorldState(c.tag), c.fRemoved) << c.mode << " " << c.tag;
    }
    g_worldmgr.m_worldStateMode = modeSaved;
}

TEST(WorldGameMode, CoopAndNewGamePlusAreNeverBothOn)
{
    for (uint8_t gamemode : {kGamemodeStory, kGamemodeSagewind, kGamemodeNewGamePlus, kGamemodeNone}) {
        g_gamemodeCurrent = gamemode;
        EXPECT_EQ(FIsSagewindMode(), gamemode == kGamemodeSagewind);
        EXPECT_EQ(FIsNewGamePlusMode(), gamemode == kGamemodeNewGamePlus);
    }
    g_gamemodeCurrent = kGamemodeNone;
}

TEST(WorldGameMode, NocturoFilmModeIsOffInCoop)
{
    const struct
    {
        uint8_t gamemode, bSetting, bExpected;
    } acase[] = {
        {kGamemodeStory, 1, 1},
        {kGamemodeNewGamePlus, 2, 2},
        {kGamemodeSagewind, 1, 0},
        {kGamemodeStory, 0, 0},
    };
    for (const auto &c : acase) {
        g_gamemodeCurrent = c.gamemode;
        g_gamestate.m_bNocturo = c.bSetting;
        EXPECT_EQ(GetNocturoModeUnlessSagewind(), c.bExpected) << int(c.gamemode) << int(c.bSetting);
    }
    g_gamemodeCurrent = kGamemodeNone;
    g_gamestate.m_bNocturo = 0;
}

// A world object that counts its world-state refreshes.
class CCountingLo final : public CLo
{
public:
    explicit CCountingLo(int32_t cid) : m_cid(cid) {}
    int32_t ClassId() const override { return m_cid; }
    void RefreshRemovedByWorldState() override { ++m_cRefresh; }
    int32_t m_cid;
    int m_cRefresh = 0;
};

// A character of a given class id that counts its refreshes.
class CTestStep final : public CStep
{
public:
    explicit CTestStep(int32_t cid) : m_cid(cid) {}
    int32_t ClassId() const override { return m_cid; }
    void RefreshRemovedByWorldState() override { ++m_cRefresh; }
    int32_t m_cid;
    int m_cRefresh = 0;
};

// Objects linked into the world's per-class lists, a flat terrain at height 50 and the hero;
// everything is taken out again at the end.
class WorldFixture : public testing::Test
{
protected:
    static constexpr float kzGround = 50.0f;

    void SetUp() override
    {
        m_aflHeight.assign(size_t(8 * 8), kzGround);
        m_samples = STerrainSamples{-4, -4, 8, 8, m_aflHeight.data(), nullptr, nullptr, 0};
        ASSERT_TRUE(m_terrain.SetRootSamples(&m_samples));
        m_pterrainSaved = g_pterrain;
        g_pterrain = &m_terrain;
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_aploLinked.empty()); // a test unlinks its objects before they die
        g_pterrain = m_pterrainSaved;
        g_pHero = nullptr;
        g_gamemodeCurrent = kGamemodeNone;
        g_worldmgr.m_worldStateMode = 0;
        g_worldmgr.m_pviewFirst = nullptr;
    }
    void UnlinkAll()
    {
        for (CLo *plo : m_aploLinked)
            LoTypeList::Remove(g_worldmgr.PObjectListOfType(plo->ClassId()), plo);
        m_aploLinked.clear();
    }
    void Link(CLo *plo)
    {
        LoTypeList::Append(g_worldmgr.PObjectListOfType(plo->ClassId()), plo);
        m_aploLinked.push_back(plo);
    }
    static void Place(CStep *pstep, float x, float y, float z) { pstep->SetPosWorld({x, y, z, 1.0f}); }

    std::vector<float> m_aflHeight;
    STerrainSamples m_samples{};
    CTerrain m_terrain;
    CTerrain *m_pterrainSaved = nullptr;
    std::vector<CLo *> m_aploLinked;
};

TEST_F(WorldFixture, ModeChangeRefreshesEveryObjectOnceAndDropsHeroAndHorsesToTheGround)
{
    CCountingLo loA(2), loB(147), loC(450);
    CTestStep hero(15), horseRidden(16), horseFree(16);
    for (CLo *plo : std::initializer_list<CLo *>{&loA, &loB, &loC, &hero, &horseRidden, &horseFree})
        Link(plo);
    hero.m_mountk = MOUNTK_Riding;
    hero.m_pstepMount = &horseRidden;
    for (CTestStep *pstep : {&hero, &horseRidden, &horseFree})
        pstep->m_fGroundSnap = 1;
    horseRidden.m_dzGround = 12.0f;
    Place(&hero, 10, 10, 300);
    Place(&horseRidden, 10, 10, 280);
    Place(&horseFree, -50, 20, 900);

    g_gamemodeCurrent = kGamemodeSagewind;
    g_worldmgr.UpdateWorldStateMode();
    EXPECT_EQ(g_worldmgr.GetWorldStateMode(), 1);
    for (CCountingLo *plo : {&loA, &loB, &loC})
        EXPECT_EQ(plo->m_cRefresh, 1) << plo->m_cid;
    EXPECT_EQ(hero.m_cRefresh, 1);
    EXPECT_NEAR(horseRidden.GetPosWorld().z, kzGround + 12.0f, 0.01f);
    EXPECT_NEAR(horseFree.GetPosWorld().z, kzGround, 0.01f);
    EXPECT_FLOAT_EQ(horseFree.GetPosWorld().x, -50.0f);
    EXPECT_FLOAT_EQ(hero.GetPosWorld().z, 300.0f); // the horse is what moves

    g_worldmgr.UpdateWorldStateMode(); // unchanged: no second refresh
    EXPECT_EQ(loA.m_cRefresh, 1);
    UnlinkAll();
}

TEST_F(WorldFixture, LargeMapModesFollowTheVariantOutsideCoop)
{
    const struct
    {
        uint8_t gamemode;
        uint8_t fLargeMap;
        uint8_t bVariant;
        int32_t mode;
    } acase[] = {
        {kGamemodeStory, 0, 1, 0},    {kGamemodeStory, 1, 1, 2},       {kGamemodeStory, 1, 0, 3},
        {kGamemodeSagewind, 1, 1, 1}, {kGamemodeNewGamePlus, 0, 0, 0},
    };
    for (const auto &c : acase) {
        g_gamemodeCurrent = c.gamemode;
        g_fLargeMap = c.fLargeMap;
        g_worldmgr.SetWorldStateVariant(c.bVariant);
        EXPECT_EQ(g_worldmgr.GetWorldStateMode(), c.mode)
            << int(c.gamemode) << int(c.fLargeMap) << int(c.bVariant);
    }
    g_fLargeMap = 0;
    g_worldmgr.SetWorldStateVariant(0);
}

TEST_F(WorldFixture, FocusFollowsTheRiddenHorseUntilTheCameraIsDetached)
{
    SVec4 pos = {1, 1, 1, 1};
    g_worldmgr.GetFocusPos(&pos);
    EXPECT_EQ(pos.x, 0.0f); // no hero and no view: zero
    CTestStep hero(15), horse(16);
    Place(&hero, 10, 20, 30);
    Place(&horse, 40, 50, 60);
    g_pHero = &hero;
    g_worldmgr.GetFocusPos(&pos);
    EXPECT_FLOAT_EQ(pos.x, 10.0f);
    hero.m_mountk = MOUNTK_Riding;
    hero.m_pstepMount = &horse;
    g_worldmgr.GetFocusPos(&pos);
    EXPECT_FLOAT_EQ(pos.x, 40.0f);

    CView view;
    SXform xform = g_xformIdentity;
    xform.row[3] = {-7.0f, 8.0f, 9.0f, 1.0f};
    view.SetWorldMatrix(xform);
    CCmFixed cm;
    view.m_pcmActive = &cm;
    g_worldmgr.m_pviewFirst = &view;
    for (int32_t cmstate : {0, 1, 4, 5, 2}) {
        cm.m_cmstate = cmstate;
        g_worldmgr.GetFocusPos(&pos);
        const bool fDetached = cmstate == 1 || cmstate == 4 || cmstate == 5;
        EXPECT_FLOAT_EQ(pos.x, fDetached ? -7.0f : 40.0f) << cmstate;
    }
    {
        CTerrainFocusOverride override({3, 3, 3, 1});
        g_worldmgr.GetFocusPos(&pos);
        EXPECT_FLOAT_EQ(pos.x, 3.0f);
    }
    g_worldmgr.GetViewFocusPos(&pos);
    EXPECT_FLOAT_EQ(pos.x, 40.0f);
    view.m_pcmActive = nullptr;
}

} // namespace
