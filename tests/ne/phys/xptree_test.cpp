#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/phys/physroot.h"
#include "ne/phys/xp.h"
#include "tests/support/physsetdef.h"
#include "tests/support/worldobjects.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Bodies in the world's query world, which starts each test as five empty level branches.
struct SQueryWorldFixture : SWorldObjectsFixture
{
    SQueryWorldFixture()
    {
        g_worldmgr.m_xp.Reset();
        m_unitbox.AddBox({-1, -1, 0, 1}, {1, 1, 1, 1});
        m_unitbox.PBuild();
    }
    ~SQueryWorldFixture() override
    {
        DestroyAll();
        g_worldmgr.m_xp.RefitTree();
        g_worldmgr.m_xp.Reset();
    }

    // The shapes the broadphase reports in the box from a to b.
    static std::vector<const SPhysShape *> Query(const SVec4 &a, const SVec4 &b,
                                                 const SPhysFilter *pfilter = nullptr)
    {
        CAllocStackFrame frame;
        CScratchAry<SPhysShape *> aryshape;
        g_worldmgr.m_xp.QueryBroadphase(a, b, pfilter, aryshape);
        return {aryshape.begin(), aryshape.end()};
    }
    static int CChildren(int level) { return g_worldmgr.m_xp.PLevelNode(level)->cChild; }

    SPhysSetDefBuilder m_unitbox; // a box 2 x 2 x 1 standing on the object's position
};

TEST_F(SQueryWorldFixture, ABodyIsFoundFromTheRefitAfterItsAddUntilItIsRemoved)
{
    CSo *pso = PSpawnBody(&m_unitbox.def, {10, 0, 0, 1});
    EXPECT_TRUE(Query({9, -1, 0, 1}, {11, 1, 1, 1}).empty()) << "queries see the tree as of the last refit";
    g_worldmgr.m_xp.RefitTree();
    ASSERT_EQ(Query({9, -1, 0, 1}, {11, 1, 1, 1}).size(), 1u);
    EXPECT_EQ(Query({9, -1, 0, 1}, {11, 1, 1, 1})[0], &pso->m_physSet.m_ashape[0]);
    // Boxes that only touch do not overlap; the corners may come in any order.
    EXPECT_TRUE(Query({11, -1, 0, 1}, {12, 1, 1, 1}).empty());
    EXPECT_EQ(Query({10.99f, 1, 1, 1}, {10.5f, 0.5f, 0.5f, 1}).size(), 1u);
    // A filter sees the set's shape and matrix arrays.
    struct SSeen
    {
        const SPhysShape *ashape = nullptr;
        const SXform *amat = nullptr;
    } seen;
    const SPhysFilter filter = {
        [](void *pv, const SPhysShape *, const SPhysShape *ashape, const SXform *amat) {
            *static_cast<SSeen *>(pv) = {ashape, amat};
            return false;
        },
        &seen};
    EXPECT_TRUE(Query({9, -1, 0, 1}, {11, 1, 1, 1}, &filter).empty());
    EXPECT_EQ(seen.ashape, pso->m_physSet.m_ashape);
    EXPECT_FLOAT_EQ(seen.amat[0].row[3].x, 10.0f);

    // Removal deactivates the shapes at once; the leaf goes at the next refit.
    pso->RequestRemove();
    EXPECT_TRUE(Query({9, -1, 0, 1}, {11, 1, 1, 1}).empty());
    EXPECT_EQ(CChildren(0), 1);
    g_worldmgr.m_xp.RefitTree();
    EXPECT_EQ(CChildren(0), 0);
    EXPECT_EQ(pso->m_physSet.m_psubtree->pnodeBack, nullptr);
}

TEST_F(SQueryWorldFixture, ClearEmptiesTheTreeAndAResetBuildsItAgain)
{
    CSo *pso = PSpawnBody(&m_unitbox.def, {0, 0, 0, 1});
    g_worldmgr.m_xp.RefitTree();
    ASSERT_EQ(Query({-5, -5, -5, 1}, {5, 5, 5, 1}).size(), 1u);
    g_worldmgr.m_xp.Clear();
    EXPECT_EQ(g_worldmgr.m_xp.PLevelNode(0), nullptr);
    EXPECT_TRUE(Query({-5, -5, -5, 1}, {5, 5, 5, 1}).empty());
    EXPECT_EQ(pso->m_physSet.m_psubtree->pnodeBack, nullptr) << "no set may point into a freed block";
    EXPECT_EQ(pso->m_physSet.m_iChanged, -1);
    g_worldmgr.m_xp.Reset();
    EXPECT_EQ(CChildren(4), 0);
    // A body still in the world is entered again at the next refit.
    EXPECT_TRUE(Query({-5, -5, -5, 1}, {5, 5, 5, 1}).empty());
    g_worldmgr.m_xp.RefitTree();
    EXPECT_EQ(Query({-5, -5, -5, 1}, {5, 5, 5, 1}).size(), 1u);
}

TEST_F(SQueryWorldFixture, ASetWithNoEnabledShapeStandsAtItsOwnersPosition)
{
    SPhysSetDefBuilder def;
    def.AddBox({-1, -1, 0, 1}, {1, 1, 1, 1}).data.grfShape |= SPhysShapeData::s_fShapeDisabled;
    def.PBuild();
    PSpawnBody(&def.def, {5, 6, 7, 1});
    g_worldmgr.m_xp.RefitTree();
    ASSERT_EQ(CChildren(0), 1);
    const SAabb &box = g_worldmgr.m_xp.PLevelNode(0)->box;
    EXPECT_FLOAT_EQ(box.min.x, 5.0f);
    EXPECT_FLOAT_EQ(box.max.y, 6.0f);
    EXPECT_FLOAT_EQ(box.max.z, 7.0f);
    EXPECT_TRUE(Query({4, 5, 6, 1}, {6, 7, 8, 1}).empty()) << "a disabled shape is never reported";
}

TEST_F(SQueryWorldFixture, ABodyWhoseBoundsAreNotFiniteIsKilledAndNotEntered)
{
    CSo *pso = PSpawnBody(&m_unitbox.def, {0, 0, 0, 1});
    g_worldmgr.m_xp.RefitTree();
    ASSERT_EQ(CChildren(0), 1);
    pso->m_physSet.m_psubtree->AMatCurrent()[0].row[3].x = std::numeric_limits<float>::quiet_NaN();
    pso->m_physSet.MarkChanged();
    g_worldmgr.m_xp.RefitTree();
    EXPECT_FALSE(pso->FAdded());
    EXPECT_EQ(CChildren(0), 0);
    EXPECT_EQ(pso->m_physSet.m_psubtree->level, -1);
}

TEST_F(SQueryWorldFixture, SweptLevelsAreFoundWhereTheBodyWasBeforeTheSolve)
{
    // Collision level 1 puts the root on swept level 2; level 0 is not swept.
    for (int32_t collisionLevel : {1, 0}) {
        SCOPED_TRACE(collisionLevel);
        CSo *pso = PSpawnBody(&m_unitbox.def, {0, 0, 0, 1});
        pso->m_physSet.SetCollisionLevel(collisionLevel);
        pso->m_physSet.SavePreviousMatrices();
        pso->SetPosWorld({20, 0, 0, 1});
        g_worldmgr.m_xp.RefitTree();
        EXPECT_EQ(Query({19.5f, -0.5f, 0, 1}, {20.5f, 0.5f, 1, 1}).size(), 1u);
        EXPECT_EQ(Query({-0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}).size(), collisionLevel == 1 ? 1u : 0u);
        DestroyAll();
    }
}

TEST_F(SQueryWorldFixture, ProbesAndRayBatchesGoThroughTheTree)
{
    CSo *pso = PSpawnBody(&m_unitbox.def, {0, 0, 0, 1});
    CSo *psoFar = PSpawnBody(&m_unitbox.def, {100, 0, 0, 1});
    g_worldmgr.m_xp.RefitTree();
    SVec4 pos;
    ASSERT_TRUE(g_worldmgr.m_xp.CastVerticalProbeUnbounded({0, 0, 50, 1}, &pos));
    EXPECT_NEAR(pos.z, 1.0f, 1e-4f);
    const SRaySegment aseg[] = {{{0, 0, 50, 1}, {0, 0, -50, 1}}, {{100, 0, 50, 1}, {100, 0, -50, 1}}};
    const SRaySetFilter filter = {[](void *pv, const CPhysSet *pset) { return pset == pv; }, &pso->m_physSet};
    float au[2];
    g_worldmgr.m_xp.CastRayBatch(2, aseg, &filter, au);
    EXPECT_NEAR(au[0], 0.49f, 1e-4f);
    EXPECT_EQ(au[1], 2.0f) << "the filter refuses the far body";
    (void)psoFar;
}

} // namespace
