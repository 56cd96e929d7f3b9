#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/render/bitmap.h"
#include "ne/render/fxfile.h"
#include "ne/render/rendershaders.h"
#include "ne/render/shaderlib.h"
#include "tests/ne/file/packfixture.h"
#include "tools/worldkit/installkit.h"

#include <gtest/gtest.h>

namespace {

// The shader pack steered by a library of the test's own, through the page-in loop.
class ShaderPack : public ::testing::Test
{
protected:
    ShaderPack() { qmtest::EnsurePackMemory(); }
    ~ShaderPack() override
    {
        // Let the pack go, as the library does when it no longer wants it.
        m_lib.m_fPackWanted = 0;
        RequestShaderPack(&m_lib);
        g_packset.PageInLoop(nullptr, 0);
        m_lib.Destroy();
        EXPECT_EQ(g_packset.m_cTicketLive, 0);
    }

    CShaderLibrary m_lib;
    CFx *m_pfxClear = reinterpret_cast<CFx *>(&m_lib); // any address: only compared
};

TEST_F(ShaderPack, WantedPackBecomesResidentAndIsLetGoWhenNoLongerWanted)
{
    // A pack of the shader kind with nothing in it, as an installation without effects has.
    qmtest::CMountedPacks packs("gapack_shaders.tbarc", {{"all_shaders.xpps", worldkit::ShaderPackBytes()}});
    RequestShaderPack(&m_lib);
    EXPECT_EQ(m_lib.m_ppackShaders, nullptr) << "not wanted: nothing is asked for";

    m_lib.m_fPackWanted = 1;
    RequestShaderPack(&m_lib);
    ASSERT_NE(m_lib.m_ppackShaders, nullptr);
    EXPECT_EQ(m_lib.m_ppackShaders->m_kind, kpackkShaders);
    CPackTicket *pticket = m_lib.m_pticketShaders;
    ASSERT_NE(pticket, nullptr);
    EXPECT_EQ(pticket->m_stateRequested, kstatePackSpawned);
    RequestShaderPack(&m_lib);
    EXPECT_EQ(m_lib.m_pticketShaders, pticket) << "an unchanged wish changes nothing";

    const int32_t kindShaders = kpackkShaders;
    g_packset.PageInLoop(&kindShaders, 1);
    EXPECT_EQ(m_lib.m_ppackShaders->m_statePublic, kstatePackSpawned);
    EXPECT_EQ(m_lib.m_pticketShaders, nullptr) << "a reached ticket is let go without a new one";
    EXPECT_EQ(m_lib.m_fPackWanted, 1);

    m_lib.m_apfxNamed[ENGINEFX_Clear] = m_pfxClear;
    m_lib.m_fPackWanted = 0;
    RequestShaderPack(&m_lib);
    ASSERT_NE(m_lib.m_pticketShaders, nullptr);
    EXPECT_EQ(m_lib.m_pticketShaders->m_stateRequested, kstatePackUnloaded);
    g_packset.PageInLoop(&kindShaders, 1);
    EXPECT_EQ(m_lib.m_ppackShaders, nullptr) << "nothing resident: the pack is let go";
    EXPECT_EQ(m_lib.m_apfxNamed[ENGINEFX_Clear], nullptr);
}

TEST_F(ShaderPack, AMissingPackDropsTheWishAndAsksNoMore)
{
    qmtest::CMountedPacks packs("gapack_noshaders.tbarc", {});
    m_lib.m_fPackWanted = 1;
    m_lib.m_apfxNamed[ENGINEFX_Clear] = m_pfxClear;
    RequestShaderPack(&m_lib);
    ASSERT_NE(m_lib.m_pticketShaders, nullptr);
    const int32_t kindShaders = kpackkShaders;
    g_packset.PageInLoop(&kindShaders, 1);
    EXPECT_EQ(m_lib.m_fPackWanted, 0);
    EXPECT_EQ(m_lib.m_pticketShaders, nullptr) << "nothing to unload, so no new ticket";
    EXPECT_EQ(m_lib.m_ppackShaders, nullptr);
    EXPECT_EQ(m_lib.m_apfxNamed[ENGINEFX_Clear], nullptr);
}

// Start-up: the engine textures, the pack paged in before anything is bound, the noise
// textures and the cube's index buffer; without the pack start-up cannot go on.
TEST(ShaderPackStartup, InitNeedsTheResidentPackAndMakesTheEngineResources)
{
    qmtest::EnsurePackMemory();
    CShaderLibrary *plib = &g_shaderlib;
    const auto release = [plib] {
        plib->m_fPackWanted = 0;
        RequestShaderPack(plib);
        g_packset.PageInLoop(nullptr, 0);
        plib->Destroy();
    };
    {
        qmtest::CMountedPacks packs("gapack_noshaders.tbarc", {});
        EXPECT_FALSE(InitRenderShaders());
        EXPECT_EQ(plib->m_fPackWanted, 0) << "the failed pack dropped the wish";
        release();
    }
    qmtest::CMountedPacks packs("gapack_shaders.tbarc",
                                {{"all_shaders.xpps", worldkit::ShaderPackBytes()}});
    const int32_t scopeBefore = g_scopeBlockingLoad;
    ASSERT_TRUE(InitRenderShaders());
    EXPECT_EQ(g_scopeBlockingLoad, scopeBefore) << "the loading mode is restored";
    EXPECT_EQ(plib->m_ppackShaders->m_statePublic, kstatePackSpawned);
    EXPECT_EQ(plib->m_fPackWanted, 1);
    for (int i = 0; i < CShaderLibrary::s_cBitmapSlot; ++i)
        EXPECT_NE(plib->PBitmapSlot(i), nullptr) << 75 + i;
    EXPECT_EQ(plib->m_apviewTexmanSlot[0], nullptr) << "the texture manager has none of them";
    EXPECT_EQ(plib->m_rangeCubeIndex.CountOrSize(), 36u);
    release();
    EXPECT_EQ(plib->PBitmapSlot(0), nullptr);
    EXPECT_EQ(g_packset.m_cTicketLive, 0);
}

} // namespace
