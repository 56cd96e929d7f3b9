#include "ne/anim/animset.h"
#include "ne/anim/clothrecord.h"
#include "ne/anim/modelskeleton.h"
#include "ne/environ/particleemitterset.h"
#include "ne/file/texman.h"
#include "ne/nav/pathobstacle.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/phys/physshape.h"
#include "ne/render/globset.h"
#include "ne/traverse/traversal.h"
#include "ne/world/gamemode.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

// A solid object under a proxy node whose spawn set holds one linked object, with every element
// kind a world-state group can name: globs, shapes, traversal entries, obstacle cells, cloth
// pieces and emitters.
struct SWorldStateGroupFixture : SProxyWorldFixture
{
    SWorldStateGroupFixture()
    {
        m_skel.m_cBone = 1;
        m_skel.m_aiBoneParent = m_aiParent;
        m_skel.m_axformRest = &m_xformRest;
        m_skel.m_ahashBone = m_ahash;
        m_pathdef.m_cRef = 1;
        for (SPhysShape &shape : m_ashape)
            shape = {};

        // Key 2: present only in world-state mode 2. Key -1: never removed. The glob list also
        // holds two empty ranges that must change nothing.
        m_agroup[0].m_key = 2;
        m_agroup[0].m_globs = {m_arangeGlobs, 3};
        m_agroup[0].m_shapes = {&m_rangeShapes, 1};
        m_agroup[0].m_traversal = {&m_rangeTraversal, 1};
        m_agroup[0].m_obstacle = {&m_rangeObstacle, 1};
        m_agroup[0].m_particles = {&m_rangeParticles, 1};
        m_agroup[0].m_grfCloth = 0x0f;
        m_agroup[0].m_agrfCloth2[1] = 0x100;
        m_agroup[0].m_aidObject = m_aidLinked;
        m_agroup[0].m_cidObject = 2; // the second id names no object
        m_agroup[1].m_key = -1;
        m_agroup[1].m_globs = {&m_rangeGlobsKept, 1};

        CProxyFile *pproxy = PNode(0x51, nullptr);
        m_ploLinked = PSpawn(kcidSoData, 0x52);
        m_pspawnset->m_aplo.Append(m_ploLinked);

        SSoData *pdata = static_cast<SSoData *>(PvCreateClassInstance(kcidSoData, nullptr));
        pdata->m_nameid = 0x53;
        pdata->m_pskeleton = &m_skel;
        pdata->m_pglobsetdef = &m_globsetdef;
        pdata->m_ptraversaldef = reinterpret_cast<const STraversalDef *>(&m_ab[0]);
        pdata->m_pparticledef = reinterpret_cast<const SParticleSetDef *>(&m_ab[1]);
        pdata->m_ppathobstacledef = &m_pathdef;
        pdata->m_aworldstategroup = m_agroup;
        pdata->m_cWorldStateGroup = 2;
        m_pso = static_cast<CSo *>(PLoSpawnComplete(pdata, pproxy, nullptr, nullptr));
        m_aploTop.push_back(m_pso);
        m_pso->m_physSet.m_ashape = m_ashape;
        m_pso->m_physSet.m_cShape = 4;
        m_pso->m_pAnimSet->m_pcloth = &m_cloth;
        m_cloth.m_grfPieces = 0xff;
        m_cloth.m_agrfPieces2[1] = 0x300;
    }
    ~SWorldStateGroupFixture() override
    {
        m_pso->m_pAnimSet->m_pcloth = nullptr;
        m_pso->m_physSet.m_ashape = nullptr;
        m_pso->m_physSet.m_cShape = 0;
        g_worldmgr.m_worldStateMode = 0;
    }

    void RefreshInMode(int32_t mode)
    {
        g_worldmgr.m_worldStateMode = mode;
        m_pso->RefreshRemovedByWorldState();
    }

    // Every element of the key-2 group is in (true) or out (false); the rest never moves.
    void ExpectGroupIn(bool fIn)
    {
        const CGlobSet *pinst = m_pso->m_pModelInstance;
        for (int i = 0; i < 12; ++i) {
            const bool fInGroup = i >= 2 && i < 4;
            EXPECT_EQ(pinst->FIsGlobHidden(i), fInGroup && !fIn) << "glob " << i;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_ashape[i].fDisabled, i == 1 && !fIn) << "shape " << i;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(m_pso->m_pTraversal->FIsEntryActive(i), !(i >= 3 && i < 5) || fIn) << "entry " << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_pso->m_pPathObstacle->FIsCellBlocked(i), i != 0 || fIn) << "cell " << i;
        for (int i = 0; i < 70; ++i)
            EXPECT_EQ(m_pso->m_pParticles->FIsEmitterEnabled(i), i < 64 || fIn) << "emitter " << i;
        EXPECT_EQ(m_cloth.m_grfPieces, fIn ? 0xffu : 0xf0u);
        EXPECT_EQ(m_cloth.m_agrfPieces2[1], fIn ? 0x300u : 0x200u);
        EXPECT_EQ(m_ploLinked->FRemoved(), !fIn);
    }

    SGroupRange m_arangeGlobs[3] = {{2, 4}, {5, 5}, {9, 7}};
    SGroupRange m_rangeGlobsKept = {10, 12};
    SGroupRange m_rangeShapes = {1, 2};
    SGroupRange m_rangeTraversal = {3, 5};
    SGroupRange m_rangeObstacle = {0, 1};
    SGroupRange m_rangeParticles = {64, 70};
    int32_t m_aidLinked[2] = {0, 7};
    SWorldStateGroup m_agroup[2];
    SPhysShape m_ashape[4];
    SClothRecord m_cloth;
    STexmanPartGroup m_groupStream = {};
    STexmanStreamDesc m_streamdesc = {1, &m_groupStream, nullptr, 1};
    SGlobSetDef m_globsetdef = {0, 0, &m_streamdesc};
    SPathObstacleDef m_pathdef;
    char m_ab[2] = {};
    int16_t m_aiParent[1] = {-1};
    SXform m_xformRest = g_xformIdentity;
    uint64_t m_ahash[1] = {11};
    CModelSkeleton m_skel;
    CSo *m_pso = nullptr;
    CLo *m_ploLinked = nullptr;
};

} // namespace

TEST_F(SWorldStateGroupFixture, GroupElementsAndLinkedObjectsFollowTheWorldStateKey)
{
    ASSERT_NE(m_pso->m_pAnimSet, nullptr);
    // The spawn's own world-state refresh (mode 0) already took the key-2 group out.
    EXPECT_TRUE(m_pso->m_pModelInstance->FIsGlobHidden(2));
    EXPECT_TRUE(m_ploLinked->FRemoved());
    // World-state groups are not named groups: the removed-group bits never move.
    uint64_t grfRemoved = 0x5;
    m_pso->m_agrfRemovedGroups = &grfRemoved;
    m_pso->m_cRemovedGroupBits = 3;
    const int cRecomputeBefore = m_pso->m_pModelInstance->m_cResourceRecompute;

    RefreshInMode(0);
    ExpectGroupIn(false);
    // One resource recompute per non-empty glob range: the removed one and the kept one.
    EXPECT_EQ(m_pso->m_pModelInstance->m_cResourceRecompute, cRecomputeBefore + 2);

    RefreshInMode(2);
    ExpectGroupIn(true);

    RefreshInMode(3);
    ExpectGroupIn(false);
    EXPECT_EQ(grfRemoved, 0x5u);
    m_pso->m_agrfRemovedGroups = nullptr;
    m_pso->m_cRemovedGroupBits = 0;
}

TEST_F(SWorldStateGroupFixture, AWorldStateModeChangeBringsTheGroupsAlong)
{
    RefreshInMode(0);
    ExpectGroupIn(false);
    g_fLargeMap = 1;
    g_worldmgr.SetWorldStateVariant(1); // mode 2
    ExpectGroupIn(true);
    g_fLargeMap = 0;
    g_worldmgr.SetWorldStateVariant(0); // back to mode 0
    ExpectGroupIn(false);
}
