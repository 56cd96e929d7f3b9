#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/reflect/classrec.h"
#include "ne/render/glob.h"
#include "ne/render/gpubuffer.h"
#include "ne/render/meshpart.h"
#include "ne/ui/mapiconsetdata.h"
#include "ne/ui/worldmap3ddata.h"
#include "tests/support/loadhook.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t khashIconA = 0x1C0'0000'0000'00A1ull;
constexpr uint64_t khashIconB = 0x1C0'0000'0000'00B2ull;
constexpr uint64_t khashIconC = 0x1C0'0000'0000'00C3ull;

struct SIconFixture
{
    const uint64_t ahashFirst[2] = {khashIconA, khashIconB};
    const uint64_t ahashSecond[1] = {khashIconC};
    SMapIconBatchDef abatchdef[2];
    CPack pack{0x1C0DA7A, 3};

    SIconFixture()
    {
        // The manager records requests for what it knows; index 0 reads as unknown.
        for (uint64_t hash : {khashIconA - 1, khashIconA, khashIconB, khashIconC})
            g_texman.TextureIndex(hash);
        abatchdef[0].m_ahashTexture = {ahashFirst, 2};
        abatchdef[1].m_ahashTexture = {ahashSecond, 1};
    }

    int CRequestedIcons() const
    {
        int c = 0;
        for (const STexmanOwnerItem &item :
             pack.m_ptexowner ? pack.m_ptexowner->aitem : std::vector<STexmanOwnerItem>{}) {
            EXPECT_EQ(item.cls, kresIconTexture) << item.key;
            ++c;
        }
        return c;
    }
};

// Both icon-set classes ask for every texture their variants' batches name, for their pack, and
// activate their quad model; the model stays active through the definitions' deactivation.
TEST(MapIconSetData, LoadRequestsBatchTexturesAndActivatesTheModel)
{
    for (int32_t cid : {kcidMapIconSetData, kcidMapIconOverlaySetData}) {
        SCOPED_TRACE(cid);
        SIconFixture fx;
        const SMapIconVariant avariant[3] = {{0, &fx.abatchdef[0]}, {1, &fx.abatchdef[1]}, {2, nullptr}};
        const uint8_t abQuad[16] = {};
        SGlobGrime grime;
        grime.m_pv16 = abQuad;
        grime.m_c16 = 1;
        auto *pdata = static_cast<SMapIconSetData *>(g_aclassrec[cid].m_pfnCreate(nullptr));
        ASSERT_NE(pdata, nullptr);
        pdata->m_ppackOwner = &fx.pack;
        pdata->m_avariant = {avariant, 3};
        pdata->m_globsetdef.m_pgrime = &grime;

        RunHook(pdata, kslotPostLoad);
        EXPECT_EQ(fx.CRequestedIcons(), 3);
        RunHook(pdata, kslotActivate);
        ASSERT_NE(grime.m_pbuf16, nullptr);
        RunHook(pdata, kslotDeactivate);
        EXPECT_NE(grime.m_pbuf16, nullptr);
        SGlobSetDef::Deactivate(&pdata->m_globsetdef);
        g_aclassrec[cid].m_pfnDestroy(pdata);
    }
}

// The world map is a solid object first: its model parts are set up, then its batches' icon
// textures are asked for.
TEST(WorldMap3dData, PostLoadSetsUpTheSolidObjectThenRequestsIcons)
{
    SIconFixture fx;
    const SMapIconBatchDef *apbatchdef[2] = {&fx.abatchdef[1], nullptr};
    uint8_t abVertex[16] = {};
    CMeshPart part;
    part.m_asrc[0] = {abVertex, 4, 4};
    SWorldMap3dData data;
    data.m_cid = kcidWorldMap3dData;
    data.m_ppackOwner = &fx.pack;
    data.m_apart = &part;
    data.m_cPart = 1;
    data.m_apbatchdef = {apbatchdef, 2};

    RunHook(&data, kslotPostLoad);
    EXPECT_TRUE(part.m_abuf[0].FHasResource());
    EXPECT_EQ(fx.CRequestedIcons(), 1);
}

} // namespace
