#include "ne/render/rendershaders.h"

#include "ne/core/hashname.h"
#include "ne/core/random.h"
#include "ne/file/famgr.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/render/bitmap.h"
#include "ne/render/fx.h"
#include "ne/render/fxfile.h"
#include "ne/render/shaderlib.h"
#include "ne/render/texmanlookup.h"

#include <memory>
#include <utility>

namespace {

// One technique the engine binds: the effect, then the technique by name, or the first of a
// class (cid >= 0), or the effect's first technique (neither).
struct SEngineFxRow
{
    int16_t i; // member index (enginefxk) or slot-table entry
    const char *pszEffect;
    const char *pszTech;
    int32_t cid;
};

constexpr int32_t kcidNone = -1;

const SEngineFxRow s_arowNamed[] = {
    {ENGINEFX_Clear + 0, "clear", "engine", kcidNone},
    {ENGINEFX_Clear + 1, "clear", "engine_rgba16unorm", kcidNone},
    {ENGINEFX_Clear + 2, "clear", "engine_r32", kcidNone},
    {ENGINEFX_Clear + 3, "clear", "engine_rgba32", kcidNone},
    {ENGINEFX_Decompress, "decompress", nullptr, 1278},
    {ENGINEFX_CopyTexture + 0, "copy_texture", "engine", kcidNone},
    {ENGINEFX_CopyTexture + 1, "copy_texture", "engine_rotate", kcidNone},
    {ENGINEFX_CopyTexture + 2, "copy_texture", "engine_3d", kcidNone},
    {ENGINEFX_CopyTexture + 3, "copy_texture", "engine_r32", kcidNone},
    {ENGINEFX_CopyTexture + 4, "copy_texture", "linear_to_srgb", kcidNone},
    {ENGINEFX_CopyTexture + 5, "copy_texture", "srgb_to_linear", kcidNone},
    {ENGINEFX_CopyTexture + 6, "copy_texture", "cubic_interpolation", kcidNone},
    {ENGINEFX_CopyTexture + 7, "copy_texture", "shuffle", kcidNone},
    {ENGINEFX_CopyTexture + 8, "copy_texture", "copy_y_cg_co", kcidNone},
    {ENGINEFX_CopyTexture + 9, "copy_texture", "copy_gbuffers", kcidNone},
    {ENGINEFX_CopyTextureMadd + 0, "copy_texture_madd", "engine", kcidNone},
    {ENGINEFX_CopyTextureMadd + 1, "copy_texture_madd", "engine_rgba32", kcidNone},
    {ENGINEFX_CopyTextureMadd + 2, "copy_texture_madd", "linear_to_srgb", kcidNone},
    {ENGINEFX_CopyTextureAlphaTest, "copy_texture_alpha_test", "engine", kcidNone},
    {ENGINEFX_CopyTextureSingleChannel + 0, "copy_texture_single_channel", "engine", kcidNone},
    {ENGINEFX_CopyTextureSingleChannel + 1, "copy_texture_single_channel", "engine_3d", kcidNone},
    {ENGINEFX_CopyTextureRamp + 0, "copy_texture_ramp", "engine", kcidNone},
    {ENGINEFX_CopyTextureRamp + 1, "copy_texture_ramp", "turbo", kcidNone},
    {ENGINEFX_CopyTextureStencilRamp, "copy_texture_stencil_ramp", nullptr, 1269},
    {ENGINEFX_CopySkyLut + 0, "copy_sky_lut", "copy_sky_lut_2d", kcidNone},
    {ENGINEFX_CopySkyLut + 1, "copy_sky_lut", "copy_sky_lut_3d", kcidNone},
    {ENGINEFX_CopySkyLut + 2, "copy_sky_lut", "copy_packed_sky_lut_2d", kcidNone},
    {ENGINEFX_CopySkyLut + 3, "copy_sky_lut", "copy_packed_sky_lut_3d", kcidNone},
    {ENGINEFX_BilateralGridDebug + 0, "bilateral_grid_debug", "blurred", kcidNone},
    {ENGINEFX_BilateralGridDebug + 1, "bilateral_grid_debug", "detail", kcidNone},
    {ENGINEFX_BilateralGridDebug + 2, "bilateral_grid_debug", "luminance", kcidNone},
    {ENGINEFX_CopyYCbCr, "copy_texture_ycbcr", nullptr, 1275},
    {ENGINEFX_BlendRgba, "blend_rgba", nullptr, 1277},
    {ENGINEFX_Text + 0, "text", "engine_ui", kcidNone},
    {ENGINEFX_Text + 1, "text", "engine_ui_dissolve", kcidNone},
    {ENGINEFX_Text + 2, "text", "engine_ui_wipe", kcidNone},
    {ENGINEFX_Text + 3, "text", "engine_world", kcidNone},
    {ENGINEFX_Text + 4, "text", "engine_world_hdr", kcidNone},
    {ENGINEFX_Text + 5, "text", "engine_world_occludable", kcidNone},
    {ENGINEFX_Spin, "spin", nullptr, 1320},
    {ENGINEFX_Occluder, "occluder", nullptr, 1290},
    {ENGINEFX_DrawAtDepth, "draw_at_depth", "color", kcidNone},
    {ENGINEFX_Filter + 0, "filter2", nullptr, 1314},
    {ENGINEFX_Filter + 1, "filter4", nullptr, 1314},
    {ENGINEFX_Filter + 2, "filter5", nullptr, 1314},
    {ENGINEFX_Filter + 3, "filter7", nullptr, 1314},
    {ENGINEFX_DofGather + 0, "dof_gather", "dof_coc", kcidNone},
    {ENGINEFX_DofGather + 1, "dof_gather", "dof_downscale", kcidNone},
    {ENGINEFX_DofGather + 2, "dof_gather", "dof_coc_tile", kcidNone},
    {ENGINEFX_DofGather + 3, "dof_gather", "dof_tile_neighbor", kcidNone},
    {ENGINEFX_DofGather + 4, "dof_gather", "dof_main", kcidNone},
    {ENGINEFX_DofGather + 5, "dof_gather", "dof_filter", kcidNone},
    {ENGINEFX_DofGather + 6, "dof_gather", "dof_upscale", kcidNone},
    {ENGINEFX_DofCmpl + 0, "dof_cmpl", "dof_coc", kcidNone},
    {ENGINEFX_DofCmpl + 1, "dof_cmpl", "dof_downscale", kcidNone},
    {ENGINEFX_DofCmpl + 2, "dof_cmpl", "dof_coc_tile", kcidNone},
    {ENGINEFX_DofCmpl + 3, "dof_cmpl", "dof_tile_neighbor", kcidNone},
    {ENGINEFX_DofCmpl + 4, "dof_cmpl", "dof_separable_filter_near0", kcidNone},
    {ENGINEFX_DofCmpl + 5, "dof_cmpl", "dof_separable_filter_far0", kcidNone},
    {ENGINEFX_DofCmpl + 6, "dof_cmpl", "dof_separable_filter_near1", kcidNone},
    {ENGINEFX_DofCmpl + 7, "dof_cmpl", "dof_separable_filter_far1", kcidNone},
    {ENGINEFX_DofCmpl + 8, "dof_cmpl", "dof_upscale", kcidNone},
    {ENGINEFX_AoFinalize, "ao_xegtao_finalize", "engine", kcidNone},
    {ENGINEFX_AoCopySingleChannel, "copy_texture_single_channel", "engine", kcidNone},
};
static_assert(sizeof(s_arowNamed) / sizeof(s_arowNamed[0]) == ENGINEFX_Max);

const SEngineFxRow s_arowSlot[] = {
    {0, "post_blend", "ldr", kcidNone},
    {1, "post_blend", "hdr", kcidNone},
    {2, "post_blend", "ldr_env_only_lut", kcidNone},
    {3, "post_blend", "hdr_env_only_lut", kcidNone},
    {4, "post_blend", "debug", kcidNone},
    {5, "copy_to_back_buffer", "rec709", kcidNone},
    {6, "copy_to_back_buffer", "hdr_pq_from_srgbx", kcidNone},
    {8, "copy_to_back_buffer", "ldr_pq", kcidNone},
    {9, "fxaa", "engine", kcidNone},
    {10, "fxaa_hdr", "engine", kcidNone},
    {11, "taa", "engine", kcidNone},
    {12, "flare", nullptr, 1324},
    {13, "visualize_normals", "engine", kcidNone},
    {14, "visualize_normals", "transformed", kcidNone},
    {15, "hallucination_ldr", nullptr, 1285},
    {16, "volumetric", "volumetric_spot_outside", kcidNone},
    {17, "volumetric", "volumetric_spot_inside", kcidNone},
    {18, "sky", "main", kcidNone},
    {19, "sky_ibl", nullptr, 1292},
    {20, "ssao", "calculate_ssao", kcidNone},
    {21, "ssao", "calculate_ssao_no_temporal", kcidNone},
    {22, "ssao_blur", "bilateral_blur_x", kcidNone},
    {23, "ssao_blur", "bilateral_blur_y", kcidNone},
    {24, "ssao_upsample", nullptr, 1328},
    {25, "color_and_depth", nullptr, 1329},
    {26, "motion_blur", "camera_motion", kcidNone},
    {27, "motion_blur", "tile_max_vertical", kcidNone},
    {28, "motion_blur", "tile_max_horizontal", kcidNone},
    {29, "motion_blur", "neighbor_max", kcidNone},
    {30, "motion_blur", "motion_blur", kcidNone},
    {31, "motion_blur", "motion_blur_pass2", kcidNone},
    {32, "motion_blur", "motion_blur_pass2_and_purkinje", kcidNone},
    {33, "depth_blur", "depth_blur_downsample", kcidNone},
    {34, "depth_blur", "depth_blur_blur", kcidNone},
    {35, "depth_blur", "depth_blur_upsample", kcidNone},
    {36, "film_grain", nullptr, 1284},
    {37, "spraypaint", "spraypaint_point", kcidNone},
    {38, "spraypaint", "spraypaint_dry", kcidNone},
    {59, "downsample_depth", "downsample_depth", kcidNone},
    {60, "downsample_depth", "downsample_and_linearize_depth", kcidNone},
    {61, "downsample_depth", "downsample_depth_quarter_minmax", kcidNone},
    {62, "linearize_depth", nullptr, kcidNone},
    {63, "bilateral", "bilateral_7samp_sigma22_linear_depth", kcidNone},
    {64, "upsample_nearestdepth", nullptr, kcidNone},
    {65, "blur_cubemap", "blur_cubemap_ggx", kcidNone},
    {66, "blur_cubemap", "copy_latlong_to_cubemap", kcidNone},
    {67, "water_ocean", "ocean", kcidNone},
    {68, "water_ocean", "ocean_color", kcidNone},
    {69, "water_ocean", "ocean_foam", kcidNone},
    {70, "water_ocean", "ocean_color_foam", kcidNone},
    {71, "water_ocean", "ocean_streamoffrocks", kcidNone},
    {72, "water_ocean", "ocean_color_streamoffrocks", kcidNone},
    {73, "water_ocean", "ocean_foam_streamoffrocks", kcidNone},
    {74, "water_ocean", "ocean_color_foam_streamoffrocks", kcidNone},
};

// Entries 39-58: five techniques of each of the four anti-aliasing effects, by kind then effect.
const char *const s_apszSmaaEffect[4] = {"smaa", "smaa_hdr", "smaa_temporal", "smaa_temporal_hdr"};
const char *const s_apszSmaaTech[5] = {"smaa_resolve", "smaa_edgedetection", "smaa_blendweight", "smaa_blend",
                                       "smaa_debugreprojection"};
constexpr int kislotSmaaFirst = 39;

const uint64_t s_ahashProgram[CShaderLibrary::s_cProgram] = {0x7e8caca410f818b9, 0x9417066235dc0fd7,
                                                             0x24d09c7b0514bd99, 0x7b212236e3bb4abc,
                                                             0x177c062bf8602430};

CFx *PfxFind(const CShaderLibrary *plib, const char *pszEffect, const char *pszTech, int32_t cid)
{
    const SFxFile *pfxfile = FindShaderEffect(plib, pszEffect);
    if (!pfxfile)
        return nullptr;
    if (pszTech)
        return pfxfile->PTechnique(uint64_t(HashName(pszTech)));
    if (cid >= 0)
        return pfxfile->PFxOfClass(cid);
    return pfxfile->m_cfx > 0 && pfxfile->m_apfx ? pfxfile->m_apfx[0] : nullptr;
}

} // namespace

const uint8_t g_abDither4x4[16] = {0x00, 0x80, 0x20, 0xA0, 0xC0, 0x40, 0xE0, 0x60,
                                   0x30, 0xB0, 0x10, 0x90, 0xF0, 0x70, 0xD0, 0x50};

const uint16_t g_aiCubeIndex[36] = {0, 3, 1, 0, 2, 3, 0, 1, 5, 0, 5, 4, 0, 4, 6, 0, 6, 2,
                                    2, 6, 3, 3, 6, 7, 3, 7, 5, 3, 5, 1, 4, 5, 7, 4, 7, 6};

namespace {

constexpr char kszShaderPack[] = "all_shaders";
constexpr int32_t kstateShadersResident = kstatePackSpawned;
constexpr int32_t kscopeShaderPackLoad = 2;
constexpr int32_t kkindTexmanForShaders = 10;

// Entries 75-86 by their slot, in the order they are made.
struct SEngineTexture
{
    int islot;
    uint32_t packed;
    uint64_t hash;
    uint8_t flag;
};
const SEngineTexture s_atex1x1[] = {
    {77, 0xFFFFFFFF, 0x078af723282b0de6, 1}, {78, 0xFFA0A0A0, 0x00131e53fce2f274, 1},
    {79, 0xFF7F7F7F, 0x00131e53fcf009ec, 1}, {80, 0xFF000000, 0x078af722a6281e1e, 1},
    {81, 0xFFFF00FF, 0x9071ce32e1d26e3a, 1}, {82, 0xFF333333, 0x359a9841e529640f, 1},
    {83, 0xFF555555, 0xc7336c39db5edcb5, 1}, {75, 0x00000000, 0x00131e53fe0ba6c1, 1},
    {84, 0x80FF8080, 0x00131e53fcd24abc, 0}, {86, 0x80000080, 0x00131e53fcb359b5, 0},
};
constexpr uint64_t khashVolumeZero = 0xf9d3985632ee09ee;
constexpr uint64_t khashHalfOne = 0x3d68fb5a3d754845;
constexpr uint64_t khashNoise = 0x0a8469dc00356c3c;

// The three texture-manager textures: the first two are requested for the shader pack.
const char *const s_apszTexmanTexture[CShaderLibrary::s_cTexmanSlot] = {"bluenoisemono64.dds",
                                                                       "ambspecbrdflut.dds",
                                                                       "color_calibration.dds"};

void SetBitmapSlot(CShaderLibrary *plib, int islot, SBitmap *pbitmap)
{
    SBitmap *&pbitmapSlot = plib->m_apbitmapSlot[islot - CShaderLibrary::s_cEngineFxSlot];
    ReleaseBitmap(&pbitmapSlot);
    AddRefBitmap(pbitmap);
    pbitmapSlot = pbitmap;
}

SBitmap *PNoiseBitmap(uint32_t cx, uint32_t cy, uint32_t cz, uint8_t kind, CIsaac *pisaac)
{
    const uint32_t cb = cx * cy * cz;
    const std::unique_ptr<uint8_t[]> pb(new uint8_t[cb]);
    FillPermutationNoise(pb.get(), cb, pisaac);
    constexpr uint8_t kformatR8 = 1;
    return NewBitmapFromMemory(khashNoise, cx, cy, kformatR8, cz, kind, 0, pb.get());
}

} // namespace

void CreateEngineTextures(CShaderLibrary *plib)
{
    for (const SEngineTexture &tex : s_atex1x1)
        SetBitmapSlot(plib, tex.islot, NewBitmap1x1(tex.packed, tex.hash, tex.flag));
    constexpr uint8_t kformatRgba8 = 0, kformatRgba16f = 5;
    constexpr uint8_t kkind2d = 0, kkindVolume = 2;
    const uint32_t dwZero = 0;
    SetBitmapSlot(plib, 76, NewBitmapFromMemory(khashVolumeZero, 1, 1, kformatRgba8, 1, kkindVolume, 1, &dwZero));
    const uint16_t ahalfOne[4] = {0x3C00, 0x3C00, 0x3C00, 0x3C00};
    SetBitmapSlot(plib, 85, NewBitmapFromMemory(khashHalfOne, 1, 1, kformatRgba16f, 1, kkind2d, 0, ahalfOne));
}

void CreateNoiseTextures(CShaderLibrary *plib, CIsaac *pisaac)
{
    constexpr uint8_t kkind2d = 0, kkindVolume = 2;
    SetBitmapSlot(plib, 87, PNoiseBitmap(64, 64, 1, kkind2d, pisaac));
    SetBitmapSlot(plib, 89, PNoiseBitmap(64, 64, 64, kkindVolume, pisaac));
    constexpr uint8_t kformatR8 = 1;
    SetBitmapSlot(plib, 88, NewBitmapFromMemory(khashNoise, 4, 4, kformatR8, 1, kkind2d, 0, g_abDither4x4));
}

void RequestShaderPack(CShaderLibrary *plib)
{
    if (!plib->m_ppackShaders) {
        if (!plib->m_fPackWanted)
            return;
        plib->m_ppackShaders = PPackFindOrCreate(&g_packset, kszShaderPack, kpackkShaders);
        if (!plib->m_ppackShaders)
            return;
    }
    const int32_t state = plib->m_fPackWanted ? kstateShadersResident : kstatePackUnloaded;
    if (CPackTicket *pticket = plib->m_pticketShaders) {
        if (pticket->m_stateRequested != state)
            pticket->FRetarget(state);
        return;
    }
    if (plib->m_ppackShaders->m_statePublic == state)
        return;
    // The clock's origin is its earliest deadline: the pack is wanted at once.
    CPackTicket *pticket = PPackTicketNew(&g_packset, plib->m_ppackShaders, state, kusFaClockOrigin,
                                          kFaPriorityDefault);
    if (!pticket)
        return;
    plib->m_pticketShaders = pticket;
    pticket->SetCallback(&OnShaderPackState, plib);
}

void OnShaderPackState(CPackTicket *pticket, void *pvLibrary)
{
    auto *plib = static_cast<CShaderLibrary *>(pvLibrary);
    const bool fReached = pticket->m_result == CPackTicket::kResultReached;
    if (!fReached)
        plib->m_fPackWanted = 0;
    if (plib->m_pticketShaders == pticket)
        ReleasePackTicket(&plib->m_pticketShaders);
    if (plib->m_ppackShaders && plib->m_ppackShaders->m_statePublic == kstatePackUnloaded) {
        CBasic *pbasicPack = plib->m_ppackShaders;
        plib->m_ppackShaders = nullptr;
        DropObjectRef(&pbasicPack);
        plib->m_apfxNamed[ENGINEFX_Clear] = nullptr;
    }
    if (!fReached)
        RequestShaderPack(plib);
}

bool InitRenderShaders()
{
    CShaderLibrary *plib = &g_shaderlib;
    CreateEngineTextures(plib);

    const int32_t scopeSaved = g_scopeBlockingLoad;
    g_scopeBlockingLoad = kscopeShaderPackLoad;
    if (!plib->m_fPackWanted) {
        plib->m_fPackWanted = 1;
        RequestShaderPack(plib);
    }
    const int32_t kindShaders = kpackkShaders;
    g_packset.PageInLoop(&kindShaders, 1);
    g_scopeBlockingLoad = scopeSaved;
    if (!plib->m_ppackShaders || plib->m_ppackShaders->m_statePublic != kstateShadersResident)
        return false;

    for (int i = 0; i < CShaderLibrary::s_cTexmanSlot; ++i) {
        const uint64_t hash = uint64_t(HashName(s_apszTexmanTexture[i]));
        // The last one is only looked up: the pack does not keep it.
        plib->m_apviewTexmanSlot[i] =
            FindTexmanTexture(i < 2 ? plib->m_ppackShaders : nullptr, hash, kkindTexmanForShaders);
    }
    BindEngineShaders(plib);
    CreateNoiseTextures(plib, &IsaacGlobal());
    // The buffer reads its indices from the table, which lives as long as the program.
    plib->m_rangeCubeIndex.CreateIndexBuffer(g_aiCubeIndex, sizeof(g_aiCubeIndex[0]), 36);
    return true;
}

void BindEngineShaders(CShaderLibrary *plib)
{
    for (const SEngineFxRow &row : s_arowNamed)
        plib->m_apfxNamed[row.i] = PfxFind(plib, row.pszEffect, row.pszTech, row.cid);
    // Entry 7 stays empty.
    plib->m_apfxSlot[7] = nullptr;
    for (const SEngineFxRow &row : s_arowSlot)
        plib->m_apfxSlot[row.i] = PfxFind(plib, row.pszEffect, row.pszTech, row.cid);
    for (int k = 0; k < 4; ++k) {
        for (int t = 0; t < 5; ++t)
            plib->m_apfxSlot[kislotSmaaFirst + 4 * t + k] = PfxFind(plib, s_apszSmaaEffect[k], s_apszSmaaTech[t], kcidNone);
    }
    for (int i = 0; i < CShaderLibrary::s_cProgram; ++i) {
        STechniqueRef &ref = plib->m_arefProgram[i];
        if (ref.hash != 0)
            continue;
        InitHashRef(&ref, s_ahashProgram[i]);
        ResolveTechniqueRef(&ref);
    }
}

void FillPermutationNoise(uint8_t *pb, uint32_t cb, CIsaac *pisaac)
{
    for (uint32_t i = 0; i < cb; ++i)
        pb[i] = uint8_t(i % 255);
    for (uint32_t i = 0; i + 1 < cb; ++i) {
        const uint32_t r = pisaac->NextU32();
        std::swap(pb[i], pb[i + r % (cb - i)]);
    }
}
