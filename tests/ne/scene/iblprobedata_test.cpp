#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/scene/iblprobedata.h"

#include <gtest/gtest.h>

namespace {

// The cube is requested as a cube map for the probe's pack; a probe naming no cube requests
// nothing, and one without a pack has nothing to hold the request.
TEST(IblProbeData, PostLoadRequestsTheCubeForItsPack)
{
    constexpr uint64_t khashCube = 0x1B1'0000'0000'0042ull;
    g_texman.TextureIndex(khashCube + 1); // index 0 reads as unknown: take it first
    g_texman.TextureIndex(khashCube);
    const PfnLoadHook pfnPostLoad = PfnHookOfSlot(&g_aclassrec[kcidIblProbeData], kslotPostLoad);
    ASSERT_NE(pfnPostLoad, nullptr);

    SIblProbeData dataLoose;
    dataLoose.m_cid = kcidIblProbeData;
    dataLoose.m_hashCube = khashCube;
    pfnPostLoad(&dataLoose);

    CPack packNone(0x1B10, 3);
    SIblProbeData dataNone;
    dataNone.m_cid = kcidIblProbeData;
    dataNone.m_ppackOwner = &packNone;
    pfnPostLoad(&dataNone);
    EXPECT_TRUE(!packNone.m_ptexowner || packNone.m_ptexowner->aitem.empty());

    CPack pack(0x1B11, 3);
    SIblProbeData data;
    data.m_cid = kcidIblProbeData;
    data.m_hashCube = khashCube;
    data.m_ppackOwner = &pack;
    pfnPostLoad(&data);
    ASSERT_NE(pack.m_ptexowner, nullptr);
    ASSERT_EQ(pack.m_ptexowner->aitem.size(), 1u);
    EXPECT_EQ(pack.m_ptexowner->aitem[0].key, khashCube);
    EXPECT_EQ(pack.m_ptexowner->aitem[0].cls, 9);
}

} // namespace
