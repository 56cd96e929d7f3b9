#include "ne/core/hashname.h"
#include "ne/core/random.h"
#include "ne/reflect/classrec.h"
#include "ne/render/fx.h"
#include "ne/render/fxfile.h"
#include "ne/render/rendershaders.h"
#include "ne/render/shaderlib.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// An effect of the library with plain techniques named as given.
struct SNamedEffect
{
    SFxFile *pfxfile;
    std::vector<std::unique_ptr<STechniqueDesc>> vectd;
    std::vector<std::unique_ptr<CFx>> vecfx;
    std::vector<CFx *> vecpfx;

    SNamedEffect(CShaderLibrary *plib, const char *pszName, std::initializer_list<const char *> lpszTech)
    {
        pfxfile = static_cast<SFxFile *>(g_aclassrec[kcidFxFile].m_pfnCreate(nullptr));
        pfxfile->m_hashName = uint64_t(HashName(pszName));
        for (const char *pszTech : lpszTech) {
            vectd.push_back(std::make_unique<STechniqueDesc>());
            vectd.back()->hashName = uint64_t(HashName(pszTech));
            vecfx.push_back(std::make_unique<CFx>());
            vecfx.back()->m_ptechdesc = vectd.back().get();
            vecpfx.push_back(vecfx.back().get());
        }
        pfxfile->m_apfx = vecpfx.data();
        pfxfile->m_cfx = int32_t(vecpfx.size());
        plib->AddEffect(pfxfile);
    }
    ~SNamedEffect()
    {
        pfxfile->m_apfx = nullptr;
        pfxfile->m_cfx = 0;
        g_aclassrec[kcidFxFile].m_pfnDestroy(pfxfile);
    }
};

} // namespace

// Techniques are found by technique name, by class or as the first; what the pack lacks stays
// null, and one technique may fill several members.
TEST(EngineShaders, BindFindsTechniquesByNameClassOrFirst)
{
    CShaderLibrary lib;
    SNamedEffect copy(&lib, "copy_texture", {"engine_rotate", "engine"});
    SNamedEffect single(&lib, "copy_texture_single_channel", {"engine"});
    SNamedEffect smaa(&lib, "smaa_hdr", {"smaa_resolve", "smaa_blend"});
    SNamedEffect linearize(&lib, "linearize_depth", {"anything", "else"});
    SNamedEffect decompress(&lib, "decompress", {"engine"});
    lib.m_apfxSlot[7] = copy.vecpfx[0];
    lib.m_apfxSlot[0] = copy.vecpfx[0];

    BindEngineShaders(&lib);
    EXPECT_EQ(lib.m_apfxNamed[ENGINEFX_CopyTexture + 0], copy.vecpfx[1]);
    EXPECT_EQ(lib.m_apfxNamed[ENGINEFX_CopyTexture + 1], copy.vecpfx[0]);
    EXPECT_EQ(lib.m_apfxNamed[ENGINEFX_CopyTexture + 2], nullptr) << "engine_3d is missing";
    EXPECT_EQ(lib.m_apfxNamed[ENGINEFX_CopyTextureSingleChannel], single.vecpfx[0]);
    EXPECT_EQ(lib.m_apfxNamed[ENGINEFX_AoCopySingleChannel], single.vecpfx[0]);
    EXPECT_EQ(lib.m_apfxNamed[ENGINEFX_Decompress], nullptr) << "no technique of its class";
    EXPECT_EQ(lib.m_apfxSlot[40], smaa.vecpfx[0]) << "resolve of the second anti-aliasing effect";
    EXPECT_EQ(lib.m_apfxSlot[52], smaa.vecpfx[1]) << "blend of the second anti-aliasing effect";
    EXPECT_EQ(lib.m_apfxSlot[62], linearize.vecpfx[0]);
    EXPECT_EQ(lib.m_apfxSlot[7], nullptr);
    EXPECT_EQ(lib.m_apfxSlot[0], nullptr) << "post_blend is missing";

    EXPECT_EQ(lib.m_arefProgram[1].hash, 0x9417066235dc0fd7ull);
    lib.m_arefProgram[1].hash = 0x42;
    BindEngineShaders(&lib);
    EXPECT_EQ(lib.m_arefProgram[1].hash, 0x42u) << "references are made once";
    for (SNamedEffect *peffect : {&copy, &single, &smaa, &linearize, &decompress})
        lib.RemoveEffect(peffect->pfxfile);
}

// The noise keeps the fill's byte counts whatever the generator gives, follows the generator,
// and is shuffled.
TEST(EngineShaders, PermutationNoiseShufflesTheFill)
{
    std::vector<uint8_t> vecb(4096), vecbAgain(4096);
    CIsaac isaac = IsaacGlobal();
    CIsaac isaacAgain = isaac;
    FillPermutationNoise(vecb.data(), 4096, &isaac);
    FillPermutationNoise(vecbAgain.data(), 4096, &isaacAgain);
    EXPECT_EQ(vecb, vecbAgain);
    int acount[256] = {};
    for (uint8_t b : vecb)
        ++acount[b];
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(acount[v], v == 255 ? 0 : 4096 / 255 + (v < 4096 % 255)) << v;
    int cInPlace = 0;
    for (uint32_t i = 0; i < 4096; ++i)
        cInPlace += vecb[i] == uint8_t(i % 255);
    EXPECT_LT(cInPlace, 200);
}
