#include "ne/camera/view.h"
#include "ne/core/allocstack.h"
#include "ne/environ/renderparams.h"
#include "ne/render/drawlist.h"
#include "ne/render/fxcharacter.h"
#include "ne/render/fxfile.h"
#include "ne/render/glob.h"
#include "ne/render/renderview.h"
#include "ne/render/shader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// One technique of class TFx for each pass listed, an instance with one glob slot of a unit
// box at the origin, and a view whose camera stands at a chosen distance from it.
template <class TFx> struct SCharacterScene
{
    SFxFile file;
    std::vector<std::unique_ptr<TFx>> apfxOwned;
    std::vector<CFx *> apfx;
    int aipassOfFx[SFxFile::s_cPass] = {};
    SGlob glob;
    SShader shader;
    CGlobSet inst;
    CGlobSet::SGlobSlot slot;
    CView view;
    CRenderView rview;
    CAllocStackFrame frame;
    CDrawList dl;

    SCharacterScene(std::initializer_list<int> aipass, uint8_t cPass = 0)
    {
        for (int ipass : aipass) {
            apfxOwned.push_back(std::make_unique<TFx>());
            apfxOwned.back()->m_pfxfile = &file;
            file.m_aifxForPass[ipass] = uint8_t(apfx.size());
            aipassOfFx[apfx.size()] = ipass;
            apfx.push_back(apfxOwned.back().get());
        }
        file.m_apfx = apfx.data();
        file.m_cfx = int32_t(apfx.size());
        file.m_cPass = cPass;
        for (int i = 0; i < 3; ++i) {
            glob.m_aflMin[i] = -1.0f;
            glob.m_aflMax[i] = 1.0f;
        }
        shader.m_pfxfile = &file;
        slot.pglob = &glob;
        slot.pshader = &shader;
        rview.m_pview = &view;
        PlaceCamera(1.0e6f);
    }
    ~SCharacterScene() { file.m_apfx = nullptr, file.m_cfx = 0; }

    TFx &Fx(int ipass) { return *static_cast<TFx *>(file.PFxForPass(ipass)); }
    void PlaceCamera(float x) { view.m_xformRender.row[3] = {x, 0.0f, 0.0f, 1.0f}; }

    // The passes of the items the routine added, in order, and their parameters.
    std::vector<int> Run(PfnFxDraw pfn, std::vector<float> *pafl = nullptr)
    {
        dl.Init(&rview);
        pfn(&dl, &inst, &slot);
        std::vector<int> a;
        for (int i = 0; i < dl.CPending(); ++i) {
            for (size_t j = 0; j < apfx.size(); ++j)
                if (dl.m_aitem[i].pfx == apfx[j])
                    a.push_back(aipassOfFx[j]);
            if (pafl)
                pafl->push_back(dl.m_aitem[i].flParam);
            EXPECT_EQ(dl.m_aitem[i].pslot, &slot);
        }
        dl.m_cPending = 0;
        return a;
    }
};

using VecPass = std::vector<int>;

} // namespace

// Fur: its passes up to the effect's count, the velocity passes in place of 0 and 4, the
// length pass with the material's fur length, then the shadow or velocity pass.
TEST(CharacterDraw, FurAddsShellPassesThenLengthThenShadowOrVelocity)
{
    SCharacterScene<CFxFurMeta> scene({0, 1, 2, 3, 4, 9, 10, 16, 17, 18}, 5);
    const float aflAnim[] = {2.5f};
    scene.shader.m_aflParams = aflAnim;
    scene.file.m_cAnimKind = 1;
    scene.file.m_aanimk[0] = 37;

    std::vector<float> afl;
    EXPECT_EQ(scene.Run(DrawFurItem, &afl), (VecPass{0, 1, 2, 3, 4, 16, 9}));
    EXPECT_FLOAT_EQ(afl[5], 2.5f);

    scene.inst.m_grfDraw |= kfGlobSetDrawMotionVectors;
    EXPECT_EQ(scene.Run(DrawFurItem), (VecPass{17, 1, 2, 3, 18, 16, 10}));
    scene.inst.m_grfDraw |= kfGlobSetDrawSmallOnScreen; // small on screen: no velocity
    EXPECT_EQ(scene.Run(DrawFurItem), (VecPass{0, 1, 2, 3, 4, 16, 9}));

    // The glob's own velocity flag takes the velocity shells but not the velocity pass.
    scene.glob.m_grf |= 0x400;
    EXPECT_EQ(scene.Run(DrawFurItem), (VecPass{17, 1, 2, 3, 18, 16, 9}));
}

TEST(CharacterDraw, FurWithShadowPassSkipsItWhenTheInstanceWantsVelocity)
{
    SCharacterScene<CFxFurMeta> scene({0, 9, 10, 11}, 1);
    EXPECT_EQ(scene.Run(DrawFurItem), (VecPass{0, 11}));
    scene.inst.m_grfDraw |= kfGlobSetDrawMotionVectors;
    EXPECT_EQ(scene.Run(DrawFurItem), (VecPass{0}));
}

// Hair close to the camera draws its detail passes; far away, its base, pass 1 and pass 19.
TEST(CharacterDraw, HairDrawsDetailPassesOnlyWhenNear)
{
    SCharacterScene<CFxHairRuby> scene({0, 1, 9, 10, 12, 13, 14, 16, 17, 19});
    for (CFx *pfx : scene.apfx)
        static_cast<CFxHairRuby *>(pfx)->m_fNearHair = true;
    const struct
    {
        float xCamera;
        bool fVelocity;
        VecPass apass;
    } acase[] = {
        {1.0e6f, false, {0, 1, 19}},
        {1.0e6f, true, {16, 1, 19}},
        {50.0f, false, {9, 10, 12, 13}},
        {50.0f, true, {17, 10, 12, 14}},
    };
    for (const auto &c : acase) {
        scene.PlaceCamera(c.xCamera);
        scene.inst.m_grfDraw = kfGlobSetDrawVisible | (c.fVelocity ? kfGlobSetDrawMotionVectors : 0);
        EXPECT_EQ(scene.Run(DrawHairItem), c.apass) << c.xCamera << c.fVelocity;
    }
    scene.PlaceCamera(50.0f);
    scene.inst.m_grfDraw = kfGlobSetDrawVisible;
    scene.Fx(0).m_fNearHair = false; // the base technique decides
    EXPECT_EQ(scene.Run(DrawHairItem), (VecPass{0, 1, 19}));
}

TEST(CharacterDraw, SubsurfaceSplitsIntoTwoPassesWhenNear)
{
    SCharacterScene<CFxSubsurface> scene({0, 1, 2});
    scene.Fx(0).m_fSubsurfaceFeature = true;
    // Projection scale 0.546: detail while the camera is within about 549 of the box.
    const struct
    {
        float xCamera;
        VecPass apass;
    } acase[] = {{1.0e6f, {0}}, {500.0f, {1, 2}}, {600.0f, {0}}};
    for (const auto &c : acase) {
        scene.PlaceCamera(c.xCamera);
        EXPECT_EQ(scene.Run(DrawSubsurfaceItem), c.apass) << c.xCamera;
    }
    scene.Fx(0).m_fSubsurfaceFeature = false;
    scene.PlaceCamera(0.0f);
    EXPECT_EQ(scene.Run(DrawSubsurfaceItem), (VecPass{0}));
}

TEST(CharacterDraw, SwordAddsItsGlowPassWhenLitAndFlagged)
{
    SCharacterScene<CFxSwordMeta> scene({0, 1, 25});
    float &flGlint = g_renderParams.blockFrame.m_arow[300].value.fl;
    const float flGlintSaved = flGlint;
    const struct
    {
        bool fGlow;
        float flGlint;
        bool fVelocity;
        VecPass apass;
    } acase[] = {
        {false, 1.0f, false, {0}},
        {true, 0.0f, false, {0}},
        {true, 1.0f, false, {0, 1}},
        {true, 1.0f, true, {25}}, // the velocity technique's own flag decides
    };
    for (const auto &c : acase) {
        scene.Fx(0).m_fGlowPass = c.fGlow;
        flGlint = c.flGlint;
        scene.glob.m_grf = c.fVelocity ? (scene.glob.m_grf | 0x400) : (scene.glob.m_grf & ~0x400u);
        EXPECT_EQ(scene.Run(DrawSwordItem), c.apass) << c.fGlow << c.flGlint << c.fVelocity;
    }
    flGlint = flGlintSaved;
}

// A slot without a material or effect adds nothing rather than failing.
TEST(CharacterDraw, SlotWithoutEffectAddsNothing)
{
    SCharacterScene<CFxSwordMeta> scene({0});
    scene.slot.pshader = nullptr;
    EXPECT_TRUE(scene.Run(DrawSwordItem).empty());
    scene.dl.Init(&scene.rview);
    DrawSwordItem(&scene.dl, &scene.inst, nullptr);
    EXPECT_EQ(scene.dl.CPending(), 0);
}
