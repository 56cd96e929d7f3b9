#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/object/sodata.h"
#include "ne/reflect/classfactory.h"
#include "ne/render/glob.h"
#include "ne/render/globset.h"
#include "ne/render/gpubuffer.h"
#include "ne/render/meshpart.h"
#include "tests/support/loadhook.h"

#include <gtest/gtest.h>

namespace {

// A model of one glob with grime settings, shared by the definitions made from it, and two model
// parts per definition: the first bound to geometry, the second not.
struct SSolidModelFixture
{
    uint8_t abVertex[48] = {};
    SVertexStreamDesc stream = {abVertex, 12, 4, 0};
    CGpuBuffer bufVertex;
    SGlob glob;
    SGlob *apglob[1] = {&glob};
    uint8_t abGrime[32] = {};
    SGlobGrime grime;
    SGlobSetDef def;
    CPack pack{0x50DA7A, 3};

    SSolidModelFixture()
    {
        // The manager records requests for what it knows; index 0 reads as unknown.
        for (uint64_t hash : {0x3E5900ull, 0x3E5A00ull, 0x3E5A01ull, 0x3E5B00ull, 0x3E5B01ull})
            g_texman.TextureIndex(hash);
        glob.m_astream = &stream;
        glob.m_apbufVertex = &bufVertex;
        glob.m_cStream = 1;
        grime.m_pv16 = abGrime;
        grime.m_c16 = 2;
        grime.m_pv32 = abGrime;
        grime.m_c32 = 1;
        def.m_apglob = apglob;
        def.m_cGlob = 1;
        def.m_pgrime = &grime;
    }

    SSoData *PNewData(int32_t cid, CMeshPart *apart, uint64_t hashMesh)
    {
        auto *pdata = static_cast<SSoData *>(PvCreateClassInstance(cid, nullptr));
        pdata->m_ppackOwner = &pack;
        pdata->m_pglobsetdef = &def;
        apart[0].m_hashMesh = hashMesh;
        apart[0].m_asrc[0] = {abVertex, 12, 4};
        apart[0].m_asrc[6] = {abVertex, 4, 2};
        apart[1].m_hashMesh = hashMesh + 1;
        pdata->m_apart = apart;
        pdata->m_cPart = 2;
        return pdata;
    }

    bool FRequested(uint64_t hash, uint8_t cls) const
    {
        if (!pack.m_ptexowner)
            return false;
        for (const STexmanOwnerItem &item : pack.m_ptexowner->aitem) {
            if (item.key == hash && item.cls == cls)
                return true;
        }
        return false;
    }
};

// Every solid definition sets up its model parts for its pack, activates its model with a
// geometry use of each glob, and on deactivation gives the use back (the last one frees the
// glob's buffers), frees the grime buffers, releases its parts' views and resets its slot.
TEST(SolidData, LoadHooksActivateTheModelAndReleaseItInOrder)
{
    for (int32_t cid : {kcidSoData, kcidSoData + 1}) {
        SCOPED_TRACE(cid);
        SSolidModelFixture fx;
        CMeshPart apartA[2];
        CMeshPart apartB[2];
        SSoData *pdataA = fx.PNewData(cid, apartA, 0x3E5A00);
        SSoData *pdataB = fx.PNewData(cid, apartB, 0x3E5B00);

        RunHook(pdataA, kslotPostLoad);
        EXPECT_TRUE(apartA[0].m_abuf[0].FHasResource());
        EXPECT_TRUE(apartA[0].m_abuf[6].FHasResource());
        EXPECT_FALSE(apartA[0].m_abuf[1].FHasResource());
        EXPECT_TRUE(fx.FRequested(0x3E5A00, kresMeshPart));
        EXPECT_TRUE(fx.FRequested(0x3E5A01, kresMeshPart));

        RunHook(pdataA, kslotActivate);
        RunHook(pdataB, kslotActivate);
        EXPECT_EQ(fx.glob.m_cGeometryRef, 2);
        EXPECT_TRUE(fx.bufVertex.FHasResource());
        ASSERT_NE(fx.grime.m_pbuf16, nullptr);
        ASSERT_NE(fx.grime.m_pbuf32, nullptr);

        pdataA->m_pvSlot = &fx;
        pdataA->m_iSlot = 3;
        RunHook(pdataA, kslotDeactivate);
        EXPECT_EQ(fx.glob.m_cGeometryRef, 1);
        EXPECT_TRUE(fx.bufVertex.FHasResource()) << "the other definition still uses the glob";
        EXPECT_EQ(fx.grime.m_pbuf16, nullptr);
        for (const CGpuBuffer &buf : apartA[0].m_abuf)
            EXPECT_FALSE(buf.FHasResource());
        EXPECT_EQ(pdataA->m_pvSlot, nullptr);
        EXPECT_EQ(pdataA->m_iSlot, -1);

        RunHook(pdataB, kslotDeactivate);
        EXPECT_EQ(fx.glob.m_cGeometryRef, 0);
        EXPECT_FALSE(fx.bufVertex.FHasResource());

        g_aclassrec[cid].m_pfnDestroy(pdataA);
        g_aclassrec[cid].m_pfnDestroy(pdataB);
    }
}

// A definition without a model or model parts passes through every hook.
TEST(SolidData, HooksTakeADefinitionWithoutModel)
{
    SSoData data;
    data.m_cid = kcidSoData;
    for (int slot : {kslotPostLoad, kslotActivate, kslotDeactivate})
        RunHook(&data, slot);
    EXPECT_EQ(data.m_iSlot, -1);
}

} // namespace
