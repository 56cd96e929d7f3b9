#include "ne/gfx/gpuresource.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/render/gpubuffer.h"
#include "ne/scene/ambientlight.h"
#include "ne/scene/ambientlightmesh.h"
#include "ne/scene/ambientprobes.h"
#include "tests/support/loadhook.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t kkeyCave = 0x0123456789abcdefull;
constexpr uint64_t kkeyHall = 0x0fedcba987654321ull;

// Probe sets of n probes whose bytes count up, so a GPU copy shows where it came from.
struct SProbeSets
{
    explicit SProbeSets(uint64_t key, int32_t cProbe)
    {
        ab.resize(size_t(cProbe) * SAmbientLightProbes::s_cbShProbe);
        for (size_t i = 0; i < ab.size(); ++i)
            ab[i] = uint8_t(i);
        probes.m_cid = kcidAmbientLightProbes;
        probes.m_hashKey = key;
        probes.m_aSh = {ab.data(), cProbe, 0};
        afl.assign(size_t(cProbe) * 9, 0.5f);
        aw.assign(size_t(cProbe), 0xffffffffu);
        skyvis.m_cid = kcidSkyVisibilityProbes;
        skyvis.m_hashKey = key;
        skyvis.m_aSkyVisSh = {afl.data(), cProbe, 0};
        skyvis.m_aSkyVisColorSh = {ab.data(), cProbe, 0};
        skyvis.m_aSkyVisWord = {aw.data(), cProbe, 0};
    }
    std::vector<uint8_t> ab;
    std::vector<float> afl;
    std::vector<uint32_t> aw;
    SAmbientLightProbes probes;
    SSkyVisibilityProbes skyvis;
};

struct AmbientProbesTest : testing::Test
{
    ~AmbientProbesTest() override
    {
        for (auto &pmesh : apmesh)
            if (g_ambientlightmgr.PSlotOf(pmesh.get()))
                pmesh->OnRemove();
    }

    CAmbientLightMesh *PMeshAdded(uint64_t key)
    {
        auto pdata = std::make_unique<SAmbientLightMeshData>();
        pdata->m_cid = kcidAmbientLightMeshData;
        pdata->m_hashProbeSet = key;
        auto pmesh = std::make_unique<CAmbientLightMesh>();
        pmesh->m_pdata = pdata.get();
        pmesh->OnAdd();
        apdata.push_back(std::move(pdata));
        apmesh.push_back(std::move(pmesh));
        return apmesh.back().get();
    }

    static CAmbientLightManager::SMeshSlot &Slot(const CAmbientLightMesh *pmesh)
    {
        return *g_ambientlightmgr.PSlotOf(pmesh);
    }

    std::vector<std::unique_ptr<SAmbientLightMeshData>> apdata;
    std::vector<std::unique_ptr<CAmbientLightMesh>> apmesh;
};

} // namespace

TEST(AmbientProbes, ClassesAreMadeByTheirFactories)
{
    for (int32_t cid : {kcidAmbientLightProbes, kcidSkyVisibilityProbes}) {
        const SClassRecord &rec = g_aclassrec[cid];
        ASSERT_NE(rec.m_pfnCreate, nullptr);
        auto *pload = static_cast<SLoadable *>(rec.m_pfnCreate(nullptr));
        ASSERT_NE(pload, nullptr);
        EXPECT_EQ(pload->m_cid, cid);
        rec.m_pfnDestroy(pload);
    }
    auto *pdata = static_cast<SAmbientLightMeshData *>(g_aclassrec[kcidAmbientLightMeshData].m_pfnCreate(nullptr));
    EXPECT_EQ(pdata->m_hashProbeSet, 0u);
    g_aclassrec[kcidAmbientLightMeshData].m_pfnDestroy(pdata);
}

TEST_F(AmbientProbesTest, LoadedSetsBindToTheMeshesNamingTheirKey)
{
    CAmbientLightMesh *pcave = PMeshAdded(kkeyCave);
    CAmbientLightMesh *phall = PMeshAdded(kkeyHall);
    EXPECT_EQ(g_ambientlightmgr.m_cSlot, 2);
    EXPECT_EQ(pcave->m_pProbes, nullptr);
    EXPECT_EQ(Slot(pcave).fPending, 1); // registering binds, even to nothing
    Slot(pcave).fPending = 0;

    SProbeSets sets(kkeyCave, 3);
    RunHook(&sets.probes, kslotActivate);
    EXPECT_EQ(pcave->m_pProbes, &sets.probes);
    EXPECT_EQ(Slot(pcave).pprobes, &sets.probes);
    EXPECT_EQ(Slot(pcave).fPending, 1);
    EXPECT_EQ(phall->m_pProbes, nullptr);
    // Seven half4 per probe, filled from the set.
    ASSERT_NE(pcave->m_pShBuffer, nullptr);
    EXPECT_EQ(pcave->m_pShBuffer->ElementCount(), 21u);
    EXPECT_EQ(pcave->m_pShBuffer->Stride(), 8u);
    EXPECT_EQ(std::memcmp(pcave->m_pShBuffer->PResource()->PbContents(), sets.ab.data(), sets.ab.size()), 0);

    RunHook(&sets.skyvis, kslotActivate);
    EXPECT_EQ(pcave->m_pSkyVisProbes, &sets.skyvis);
    ASSERT_NE(pcave->m_pSkyVisShBuffer, nullptr);
    EXPECT_EQ(pcave->m_pSkyVisShBuffer->ElementCount(), 27u);
    EXPECT_EQ(pcave->m_pSkyVisColorBuffer->ElementCount(), 21u);
    EXPECT_EQ(pcave->m_pSkyVisWordBuffer->ElementCount(), 3u);
    EXPECT_EQ(phall->m_pSkyVisShBuffer, nullptr);

    // Unloading detaches and frees; it does not mark the slot pending.
    Slot(pcave).fPending = 0;
    RunHook(&sets.probes, kslotDeactivate);
    EXPECT_EQ(pcave->m_pProbes, nullptr);
    EXPECT_EQ(pcave->m_pShBuffer, nullptr);
    EXPECT_EQ(Slot(pcave).pprobes, nullptr);
    EXPECT_EQ(Slot(pcave).fPending, 0);
    RunHook(&sets.skyvis, kslotDeactivate);
    EXPECT_EQ(pcave->m_pSkyVisProbes, nullptr);
    EXPECT_EQ(pcave->m_pSkyVisShBuffer, nullptr);
    EXPECT_EQ(pcave->m_pSkyVisColorBuffer, nullptr);
    EXPECT_EQ(pcave->m_pSkyVisWordBuffer, nullptr);
    EXPECT_EQ(g_ambientlightmgr.m_mapProbes.C(), 0);
    EXPECT_EQ(g_ambientlightmgr.m_mapSkyVis.C(), 0);
}

TEST_F(AmbientProbesTest, AMeshAddedAfterItsSetsFindsThem)
{
    SProbeSets sets(kkeyHall, 2);
    RunHook(&sets.probes, kslotActivate);
    RunHook(&sets.skyvis, kslotActivate);
    CAmbientLightMesh *phall = PMeshAdded(kkeyHall);
    EXPECT_EQ(phall->m_pProbes, &sets.probes);
    EXPECT_EQ(phall->m_pSkyVisProbes, &sets.skyvis);
    EXPECT_NE(phall->m_pShBuffer, nullptr);
    EXPECT_NE(phall->m_pSkyVisWordBuffer, nullptr);
    g_ambientlightmgr.m_fRebuild = 0;
    phall->OnRemove();
    EXPECT_EQ(phall->m_pShBuffer, nullptr);
    EXPECT_EQ(phall->m_pSkyVisProbes, nullptr);
    EXPECT_EQ(g_ambientlightmgr.m_cSlot, 0);
    EXPECT_EQ(g_ambientlightmgr.m_fRebuild, 1);
    RunHook(&sets.probes, kslotDeactivate);
    RunHook(&sets.skyvis, kslotDeactivate);
}

TEST_F(AmbientProbesTest, UnloadingOneOfTwoSetsWithOneKeyLeavesTheOther)
{
    SProbeSets setsOld(kkeyCave, 1), setsNew(kkeyCave, 2);
    RunHook(&setsOld.probes, kslotActivate);
    RunHook(&setsNew.probes, kslotActivate);
    RunHook(&setsOld.probes, kslotDeactivate);
    // A mesh arriving now gets the set still loaded.
    CAmbientLightMesh *pcave = PMeshAdded(kkeyCave);
    EXPECT_EQ(pcave->m_pProbes, &setsNew.probes);
    RunHook(&setsNew.probes, kslotDeactivate);
    EXPECT_EQ(pcave->m_pProbes, nullptr);
}

TEST_F(AmbientProbesTest, SetsWithoutDataMakeNoBuffers)
{
    SProbeSets sets(kkeyCave, 0);
    sets.probes.m_aSh = {nullptr, -5, 0}; // a damaged count reads as none
    RunHook(&sets.probes, kslotActivate);
    RunHook(&sets.skyvis, kslotActivate);
    CAmbientLightMesh *pcave = PMeshAdded(kkeyCave);
    EXPECT_EQ(pcave->m_pProbes, &sets.probes);
    EXPECT_EQ(pcave->m_pShBuffer, nullptr);
    EXPECT_EQ(pcave->m_pSkyVisShBuffer, nullptr);
    EXPECT_EQ(pcave->m_pSkyVisWordBuffer, nullptr);
    RunHook(&sets.probes, kslotDeactivate);
    RunHook(&sets.skyvis, kslotDeactivate);
}

TEST_F(AmbientProbesTest, RemovingAMeshMovesTheLastSlotAndUnlinksIt)
{
    CAmbientLightMesh *pa = PMeshAdded(kkeyCave);
    CAmbientLightMesh *pb = PMeshAdded(kkeyHall);
    CAmbientLightMesh *pc = PMeshAdded(kkeyCave);
    pa->OnRemove();
    EXPECT_EQ(g_ambientlightmgr.m_cSlot, 2);
    EXPECT_EQ(g_ambientlightmgr.m_aslot[0].pmesh, pc);
    EXPECT_EQ(g_ambientlightmgr.m_aslot[1].pmesh, pb);
    EXPECT_EQ(g_ambientlightmgr.m_pmeshHead, pb);
    EXPECT_EQ(pb->m_pNextMesh, pc);
    EXPECT_EQ(pc->m_pPrevMesh, pb);
    EXPECT_EQ(g_ambientlightmgr.m_pmeshTail, pc);
    EXPECT_EQ(pa->m_iProbeBase, -1);
}

TEST_F(AmbientProbesTest, AMeshPastTheSlotTableIsNotRegistered)
{
    for (int i = 0; i < CAmbientLightManager::s_cMeshSlot; ++i)
        PMeshAdded(kkeyCave + uint64_t(i));
    CAmbientLightMesh *pextra = PMeshAdded(kkeyHall);
    EXPECT_EQ(g_ambientlightmgr.m_cSlot, CAmbientLightManager::s_cMeshSlot);
    EXPECT_EQ(g_ambientlightmgr.PSlotOf(pextra), nullptr);
    EXPECT_NE(g_ambientlightmgr.m_pmeshTail, pextra);
    pextra->OnRemove(); // removing an unregistered mesh is harmless
    EXPECT_EQ(g_ambientlightmgr.m_cSlot, CAmbientLightManager::s_cMeshSlot);
}
