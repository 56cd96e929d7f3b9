#include "ne/render/glob.h"
#include "ne/scene/light.h"
#include "tests/support/loadhook.h"

#include <gtest/gtest.h>

namespace {

// A light activates its model as a solid object does, but takes no geometry use of its globs;
// its deactivation is the definitions' default and leaves the model as it is.
TEST(LightData, ActivateActivatesTheModelOnly)
{
    const uint64_t ahash[1] = {0x11'6470'0000'0001ull};
    uint16_t aitex[1] = {5};
    const uint8_t ab[32] = {};
    SGlobGrime grime;
    grime.m_pv32 = ab;
    grime.m_c32 = 1;
    SGlob glob;
    SGlob *apglob[1] = {&glob};
    SLightData data;
    data.m_cid = kcidLightData;
    data.m_globsetdef.m_ahashTexture = ahash;
    data.m_globsetdef.m_aitexTexture = aitex;
    data.m_globsetdef.m_cTexture = 1;
    data.m_globsetdef.m_pgrime = &grime;
    data.m_globsetdef.m_apglob = apglob;
    data.m_globsetdef.m_cGlob = 1;

    RunHook(&data, kslotActivate);
    EXPECT_EQ(aitex[0], 0);
    EXPECT_EQ(data.m_globsetdef.m_cTextureMissing, 1);
    ASSERT_NE(grime.m_pbuf32, nullptr);
    EXPECT_EQ(glob.m_cGeometryRef, 0);

    data.m_iSlot = 2;
    RunHook(&data, kslotDeactivate);
    EXPECT_EQ(data.m_iSlot, -1);
    EXPECT_NE(grime.m_pbuf32, nullptr);
    SGlobSetDef::Deactivate(&data.m_globsetdef);
}

} // namespace
