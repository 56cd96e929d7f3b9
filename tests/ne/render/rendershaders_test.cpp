#include "ne/core/hashname.h"
#include "ne/core/random.h"
#include "ne/reflect/classrec.h"
#include "ne/render/bitmap.h"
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

TEST(EngineShaders, EngineTexturesCarryTheirNameFormatKindAndFlag)
{
    CShaderLibrary lib;
    CreateEngineTextures(&lib);
    struct
    {
        int islot;
        uint64_t hash;
        uint8_t format;
        uint8_t bKind; // flag in the high nibble
        uint32_t cMipOrDepth;
    } const acase[] = {
        {75, 0x00131e53fe0ba6c1, 0, 0x10, 1}, {76, 0xf9d3985632ee09ee, 0, 0x12, 1},
        {77, 0x078af723282b0de6, 0, 0x10, 1}, {83, 0xc7336c39db5edcb5, 0, 0x10, 1},
        {84, 0x00131e53fcd24abc, 0, 0x00, 1}, {85, 0x3d68fb5a3d754845, 5, 0x00, 1},
        {86, 0x00131e53fcb359b5, 0, 0x00, 1},
    };
    for (const auto &c : acase) {
        const SBitmap *pbitmap = lib.PBitmapSlot(c.islot - CShaderLibrary::s_cEngineFxSlot);
        ASSERT_NE(pbitmap, nullptr) << c.islot;
        EXPECT_EQ(pbitmap->m_nameid, c.hash) << c.islot;
        EXPECT_EQ(pbitmap->m_format, c.format) << c.islot;
        EXPECT_EQ(pbitmap->m_bKind, c.bKind) << c.islot;
        EXPECT_EQ(pbitmap->m_cMipOrDepth, c.cMipOrDepth) << c.islot;
        EXPECT_EQ(pbitmap->m_cRef, 1) << c.islot;
        EXPECT_NE(pbitmap->m_view.PTexture(), nullptr) << c.islot;
    }
    for (int islot = 87; islot <= 89; ++islot)
        EXPECT_EQ(lib.PBitmapSlot(islot - CShaderLibrary::s_cEngineFxSlot), nullptr) << "noise comes later";

    // Making them again lets go of the ones held: a bitmap someone else holds lives on.
    SBitmap *pbitmapHeld = lib.PBitmapSlot(80 - CShaderLibrary::s_cEngineFxSlot);
    AddRefBitmap(pbitmapHeld);
    CreateEngineTextures(&lib);
    EXPECT_NE(lib.PBitmapSlot(80 - CShaderLibrary::s_cEngineFxSlot), pbitmapHeld);
    EXPECT_EQ(pbitmapHeld->m_cRef, 1);
    ReleaseBitmap(&pbitmapHeld);
    EXPECT_EQ(pbitmapHeld, nullptr);

    CIsaac isaac;
    CreateNoiseTextures(&lib, &isaac);
    const SBitmap *pnoise = lib.PBitmapSlot(87 - CShaderLibrary::s_cEngineFxSlot);
    const SBitmap *pvolume = lib.PBitmapSlot(89 - CShaderLibrary::s_cEngineFxSlot);
    const SBitmap *pdither = lib.PBitmapSlot(88 - CShaderLibrary::s_cEngineFxSlot);
    ASSERT_TRUE(pnoise && pvolume && pdither);
    EXPECT_EQ(pnoise->m_view.m_cx, 64);
    EXPECT_EQ(pvolume->m_cMipOrDepth, 64u);
    EXPECT_EQ(pvolume->m_bKind & 0xF, 2) << "a volume";
    EXPECT_EQ(pdither->m_view.m_cx, 4);
    EXPECT_EQ(pdither->m_format, 1);

    lib.Destroy();
    for (int i = 0; i < CShaderLibrary::s_cBitmapSlot; ++i)
        EXPECT_EQ(lib.PBitmapSlot(i), nullptr);
}
