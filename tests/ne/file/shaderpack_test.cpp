#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/render/fxfile.h"
#include "ne/render/rendershaders.h"
#include "ne/render/shaderlib.h"
#include "tests/ne/file/packfixture.h"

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
    SXppsPack pack;
    pack.kind = kpackkShaders;
    qmtest::CMountedPacks packs("gapack_shaders.tbarc", {{"all_shaders.xpps", qmtest::PackBytes(pack)}});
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

} // namespace
