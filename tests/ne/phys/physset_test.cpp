#include "ne/core/frameclock.h"
#include "ne/phys/physroot.h"
#include "ne/phys/physset.h"
#include "ne/phys/xp.h"
#include "tests/support/physsetdef.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

// Solid objects built from a two-box shape set definition.
struct SBodyFixture : SWorldObjectsFixture
{
    SBodyFixture()
    {
        g_worldmgr.m_xp.Reset();
        m_def.AddBox({-1, -1, 0, 1}, {1, 1, 1, 1});
        m_def.AddBox({-1, -1, 1, 1}, {1, 1, 2, 1});
        m_def.PBuild();
    }
    ~SBodyFixture() override
    {
        DestroyAll();
        g_worldmgr.m_xp.RefitTree();
    }

    SPhysSetDefBuilder m_def;
};

TEST_F(SBodyFixture, ASpawnBuildsTheShapesFromTheDefinitionOnTheOwnersMatrices)
{
    CSo *pso = PSpawnBody(&m_def.def, {3, 4, 5, 1});
    const CPhysSet &set = pso->m_physSet;
    ASSERT_EQ(set.m_cShape, 2);
    ASSERT_NE(set.m_psubtree, nullptr);
    EXPECT_EQ(set.m_psubtree->ashape, set.m_ashape);
    EXPECT_EQ(set.m_psubtree->cMatrix, 1u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(set.m_ashape[i].pdata, &m_def.aryData[i]);
        EXPECT_EQ(set.m_ashape[i].pmat, set.m_psubtree->AMatCurrent());
        EXPECT_EQ(set.m_ashape[i].fActive, 1);
        EXPECT_EQ(set.m_ashape[i].idAttack, -1);
    }
    EXPECT_FLOAT_EQ(set.m_psubtree->AMatCurrent()[0].row[3].z, 5.0f);
    EXPECT_EQ(set.m_psubtree->ANode()[0].cChild, 2);
    EXPECT_EQ(set.GetCollisionLevel(), 0);
    EXPECT_EQ(set.m_proot, &pso->m_physRoot);
    EXPECT_EQ(pso->m_physRoot.m_level, 0);
}

TEST_F(SBodyFixture, ADamagedDefinitionLeavesTheSetWithoutShapes)
{
    struct SCase
    {
        const char *what;
        void (*damage)(SPhysSetData &def);
    };
    const SCase acase[] = {
        {"shape data index", [](SPhysSetData &def) { const_cast<SPhysShapeRef *>(def.aref)[1].iData = 2; }},
        {"local transform index",
         [](SPhysSetData &def) { const_cast<SPhysShapeRef *>(def.aref)[0].iLocal = 0; }},
        {"matrix index", [](SPhysSetData &def) { const_cast<SPhysShapeData *>(def.adata)[0].iMatrix = 1; }},
        {"leaf shape index", [](SPhysSetData &def) { def.nodeTop.ptreeChildren->anode[1].iShape = 2; }},
        {"no matrices", [](SPhysSetData &def) { def.cMatrix = 0; }},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.what);
        m_def.PBuild();
        c.damage(m_def.def);
        CSo *pso = PSpawnBody(&m_def.def, {0, 0, 0, 1});
        EXPECT_EQ(pso->m_physSet.m_cShape, 0);
        EXPECT_EQ(pso->m_physSet.m_psubtree, nullptr);
        EXPECT_EQ(pso->m_physSet.m_iChanged, -1) << "a set without shapes never enters the tree";
    }
}

TEST_F(SBodyFixture, CollisionLevelsPlaceTheRootOnItsBranch)
{
    CSo *pso = PSpawnBody(&m_def.def, {0, 0, 0, 1});
    CPhysSet &set = pso->m_physSet;
    SPhysRoot &root = pso->m_physRoot;
    constexpr uint8_t kfRequestPhysicsAwake = 0x04;
    const struct
    {
        int32_t collisionLevel;
        int32_t rootLevel;
    } acase[] = {{1, 2}, {2, 4}, {3, 0}, {0, 0}, {4, 0} /* above 3: ignored */};
    for (const auto &c : acase) {
        SCOPED_TRACE(c.collisionLevel);
        set.SetCollisionLevel(c.collisionLevel);
        EXPECT_EQ(root.m_level, c.rootLevel);
        EXPECT_EQ((pso->m_solver.m_abRequest[0] & kfRequestPhysicsAwake) != 0, c.rootLevel == 4);
        g_worldmgr.m_xp.RefitTree();
        EXPECT_EQ(set.m_psubtree->level, c.rootLevel);
        EXPECT_EQ(g_worldmgr.m_xp.m_aprootLevelFirst[c.rootLevel], &root);
    }
    // A settled body (level 3) stays settled when its level is refreshed, and wakes on a velocity.
    set.SetCollisionLevel(2);
    root.SetLevel(3);
    root.RefreshLevel();
    EXPECT_EQ(root.m_level, 3);
    pso->SetLinearVelocity({1, 0, 0, 0});
    EXPECT_EQ(root.m_level, 4);
    // A request overrides the body.
    root.m_levelRequested = 1;
    root.RefreshLevel();
    EXPECT_EQ(root.m_level, 1);
}

TEST_F(SBodyFixture, OverridesStackByPriorityAndPopRestoresTheLevelBelow)
{
    CSo *pso = PSpawnBody(&m_def.def, {0, 0, 0, 1});
    CPhysSet &set = pso->m_physSet;
    set.SetCollisionLevel(2);
    set.PushCollisionLevel(5, 1);
    EXPECT_EQ(set.GetCollisionLevel(), 1);
    EXPECT_EQ(pso->m_physRoot.m_level, 2);
    set.PushCollisionLevel(5, 3); // equal priority: the later push is on top
    EXPECT_EQ(set.GetCollisionLevel(), 3);
    set.PushCollisionLevel(1, 1); // lower priority: below both
    EXPECT_EQ(set.GetCollisionLevel(), 3);
    set.PushCollisionLevel(9, 2); // a fourth override has no place
    EXPECT_EQ(set.m_cLevelEntry, 4);
    EXPECT_EQ(set.GetCollisionLevel(), 3);
    set.PopCollisionLevel(5);
    EXPECT_EQ(set.GetCollisionLevel(), 3) << "the first entry of the priority from the bottom goes";
    set.PopCollisionLevel(7); // no such priority
    set.PopCollisionLevel(5);
    set.PopCollisionLevel(1);
    EXPECT_EQ(set.m_cLevelEntry, 1);
    EXPECT_EQ(set.GetCollisionLevel(), 2);
    EXPECT_EQ(pso->m_physRoot.m_level, 4);
}

TEST_F(SBodyFixture, AnAttachedBodyReportsToTheTopRootAndKeepsItsOwnLevelOne)
{
    CSo *psoParent = PSpawnBody(&m_def.def, {0, 0, 0, 1});
    CSo *psoChild = PSpawnBody(&m_def.def, {0, 0, 0, 1}, psoParent);
    CPhysSet &setChild = psoChild->m_physSet;
    EXPECT_EQ(setChild.m_proot, &psoParent->m_physRoot);
    EXPECT_EQ(psoParent->m_physRoot.m_psetLast, &setChild);
    EXPECT_EQ(psoChild->m_physRoot.m_level, -1);
    EXPECT_EQ(psoParent->m_physRoot.GetMode(), 0);
    for (int32_t levelChild : {1, 0}) {
        SCOPED_TRACE(levelChild);
        g_worldmgr.m_xp.RefitTree();
        setChild.SetCollisionLevel(levelChild);
        EXPECT_EQ(setChild.GetLevel(), levelChild);
        EXPECT_EQ(psoParent->m_physSet.GetLevel(), 0);
        EXPECT_GE(setChild.m_iChanged, 0) << "the child's set is re-entered, not the parent's root";
    }
    // Removed, the child leaves the root; the parent's set stays.
    psoChild->RequestRemove();
    EXPECT_EQ(setChild.m_proot, nullptr);
    EXPECT_EQ(psoParent->m_physRoot.m_psetFirst, &psoParent->m_physSet);
    EXPECT_EQ(psoParent->m_physRoot.m_psetLast, &psoParent->m_physSet);
}

TEST_F(SBodyFixture, EnableLayersDecideByTheLastOpinion)
{
    CSo *pso = PSpawnBody(&m_def.def, {0, 0, 0, 1});
    CPhysSet &set = pso->m_physSet;
    g_worldmgr.m_xp.RefitTree();
    CPhysSet::SMod *pmodFirst = set.AddMod();
    CPhysSet::SMod *pmodSecond = set.AddMod();
    ASSERT_NE(set.m_pmodFirst, pmodFirst) << "a base layer comes first";
    pmodFirst->an[0] = 1;
    pmodSecond->an[0] = 0;
    set.ReevaluateShapes();
    EXPECT_EQ(set.m_ashape[0].fDisabled, 0);
    set.RemoveMod(pmodSecond);
    EXPECT_EQ(set.m_ashape[0].fDisabled, 1);
    EXPECT_EQ(set.m_ashape[0].fActive, 0) << "in the world a disabled shape stops being reported";
    EXPECT_GE(set.m_iChanged, 0);
    set.RemoveMod(pmodFirst);
    EXPECT_EQ(set.m_pmodFirst, nullptr) << "the base layer goes with the last one";
    EXPECT_EQ(set.m_ashape[0].fDisabled, 0);
    EXPECT_EQ(set.m_ashape[0].fActive, 1);

    // Out of the world the active byte waits for the next add.
    pso->RequestRemove();
    set.EnableShapeRange(0, 2);
    set.DisableShape(&set.m_ashape[1]);
    EXPECT_EQ(set.m_ashape[1].fDisabled, 1);
    set.EnableShape(&set.m_ashape[1]);
    set.DisableShapeRange(0, 1);
    EXPECT_TRUE(set.m_ashape[1].fActive == 0 && set.m_ashape[0].fDisabled == 1);
    pso->RequestAdd();
    EXPECT_EQ(set.m_ashape[1].fActive, 1);
    EXPECT_EQ(set.m_ashape[0].fActive, 0);
    EXPECT_FALSE(set.FAllShapesDisabled());
}

TEST_F(SBodyFixture, OnlyAPaletteThatMovedMarksTheSetChanged)
{
    CSo *pso = PSpawnBody(&m_def.def, {0, 0, 0, 1});
    CPhysSet &set = pso->m_physSet;
    g_worldmgr.m_xp.RefitTree();
    set.SavePreviousMatrices();
    set.UpdateCurrentMatrices();
    EXPECT_EQ(set.m_iChanged, -1);
    pso->SetPosWorld({0, 0, 1, 1});
    EXPECT_GE(set.m_iChanged, 0);
    EXPECT_FLOAT_EQ(set.m_psubtree->AMatCurrent()[0].row[3].z, 1.0f);
    EXPECT_FLOAT_EQ(set.m_psubtree->AMatPrevious()[0].row[3].z, 0.0f);
}

} // namespace

namespace {

TEST_F(SBodyFixture, SettlingTakesBackHalfTheLastStepAndRestsTheBody)
{
    CSo *pso = PSpawnBody(&m_def.def, {0, 0, 0, 1});
    CPhysSet &set = pso->m_physSet;
    set.SetCollisionLevel(2);
    ASSERT_EQ(pso->m_physRoot.m_level, 4);
    set.SavePreviousMatrices();
    pso->SetPosWorld({4, 0, 0, 1});
    pso->SetLinearVelocity({2, 0, 0, 0});
    const float dtSaved = g_frameclock.m_aclk[CLOCKK_Game].m_dt;
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0.5f;
    const float dt = pso->DtStep();
    pso->m_physRoot.Settle();
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = dtSaved;
    ASSERT_EQ(dt, 0.5f);
    EXPECT_NEAR(pso->GetPosWorld().x, 4.0f - dt, 1e-5f);
    EXPECT_EQ(pso->GetVelCenterWorld().x, 0.0f);
    EXPECT_EQ(pso->m_physRoot.m_level, 3);
    EXPECT_EQ(pso->m_solver.m_abRequest[0] & 0x04, 0);
    EXPECT_EQ(set.m_stampPrevious, set.m_stampCurrent);
    EXPECT_FLOAT_EQ(set.m_psubtree->AMatPrevious()[0].row[3].x, set.m_psubtree->AMatCurrent()[0].row[3].x);
    // At rest the tree box is the current one only.
    g_worldmgr.m_xp.RefitTree();
    EXPECT_EQ(set.m_psubtree->level, 3);
    EXPECT_NEAR(g_worldmgr.m_xp.PLevelNode(3)->box.min.x, 3.0f - dt, 1e-5f);
}

} // namespace

namespace {

TEST(PhysRoot, TheIslandRepresentativeIsTheEndOfTheLinksAndShortensThem)
{
    SPhysRoot a(nullptr), b(nullptr), c(nullptr), d(nullptr);
    EXPECT_EQ(a.PFindRep(), &a) << "a root outside every island stands for itself";
    a.m_prootIsland = &b;
    b.m_prootIsland = &c;
    c.m_prootIsland = &d;
    d.m_prootIsland = &d;
    EXPECT_EQ(a.PFindRep(), &d);
    EXPECT_EQ(a.m_prootIsland, &d);
    EXPECT_EQ(b.m_prootIsland, &d);
    EXPECT_EQ(c.PFindRep(), &d);
}

} // namespace

namespace {

TEST_F(SBodyFixture, AttachingMovesTheBodyAndItsChildrenToTheNewTopRoot)
{
    CSo *psoTop = PSpawnBody(&m_def.def, {0, 0, 0, 1});
    CSo *psoMiddle = PSpawnBody(&m_def.def, {5, 0, 0, 1});
    CSo *psoLeaf = PSpawnBody(&m_def.def, {6, 0, 0, 1}, psoMiddle);
    ASSERT_EQ(psoLeaf->m_physSet.m_proot, &psoMiddle->m_physRoot);
    psoMiddle->m_physSet.SetCollisionLevel(2);
    ASSERT_EQ(psoMiddle->m_physRoot.m_level, 4);

    psoMiddle->AttachTo(psoTop, -1, 0);
    EXPECT_EQ(psoMiddle->m_physSet.m_proot, &psoTop->m_physRoot);
    EXPECT_EQ(psoLeaf->m_physSet.m_proot, &psoTop->m_physRoot);
    EXPECT_EQ(psoMiddle->m_physRoot.m_level, -1) << "a root without sets leaves the levels";
    EXPECT_EQ(psoMiddle->m_solver.m_abRequest[0] & 0x04, 0);
    EXPECT_EQ(psoMiddle->m_physRoot.GetMode(), 3);

    psoMiddle->AttachTo(nullptr, -1, 0);
    EXPECT_EQ(psoMiddle->m_physSet.m_proot, &psoMiddle->m_physRoot);
    EXPECT_EQ(psoLeaf->m_physSet.m_proot, &psoMiddle->m_physRoot);
    EXPECT_EQ(psoTop->m_physRoot.m_psetFirst, psoTop->m_physRoot.m_psetLast);
    EXPECT_EQ(psoMiddle->m_physRoot.m_level, 4);
}

} // namespace
