#include "ne/environ/terrain.h"

#include "ne/camera/view.h"
#include "ne/environ/renderparams.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainresources.h"
#include "ne/environ/terrainviewconsts.h"
#include "ne/gfx/gpudevice.h"
#include "ne/math/scalar.h"
#include "ne/render/fallbacktextures.h"
#include "ne/render/gpujob.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/textureview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kcbPatchConsts = 668;
constexpr float kflDegToRad = 0.017453294f;
constexpr float kflPerCell = 0.0256f; // 1 / 39.0625
constexpr float kflNearbySquare = 20000.0f;
constexpr float kflHeightPerCell = 78.125f;

void PutF(uint8_t *pb, uint32_t ib, float fl)
{
    std::memcpy(pb + ib, &fl, 4);
}

void PutI(uint8_t *pb, uint32_t ib, int32_t n)
{
    std::memcpy(pb + ib, &n, 4);
}

} // namespace

SVec4 CTerrain::GetFadeRange() const
{
    const float x = ClipmapNearFarDistance(*this);
    return {0.7f * x, x, x, x};
}

float CTerrain::GetPomDepth() const
{
    if (g_graphicssettings.m_terrainDetail <= 0)
        return 0.0f;
    const SRenderParamRow &row = g_renderParams.blockFrame.m_arow[RTWK_TerrainPomDepth];
    return row.fSet ? row.value.fl : g_terrainres.m_flPomDepth;
}

float CTerrain::GetDataParam() const
{
    return g_terrainres.m_pdataTerrain ? g_terrainres.m_pdataTerrain->m_flDataParam : 0.0f;
}

const uint8_t *CTerrain::BuildPatchConstants(CCommandContext *, const STerrainNodeLoaded *prec,
                                             const STerrainCellRect &rcTile, const CView *pview, uint8_t bOption,
                                             uint32_t *pibRing) const
{
    auto *pb = static_cast<uint8_t *>(PvAllocUploadRing(kcbPatchConsts, pibRing));
    if (!pb)
        return nullptr;
    std::memset(pb, 0, kcbPatchConsts);
    // The per-frame block heads the resources, outside the ring: no ring offset names it yet.
    PutI(pb, 0, int32_t(OffsetInFrameBuffer(g_terrainres.m_abFrame)));
    FillTileBinding(pview, rcTile, rcTile, prec, false, pb + 8);
    FillTileSampleConstants(prec, bOption, pb + 384);

    // Without an ocean both shore ramps stay zero.
    const float a = m_vecTriplanarSlope.x * kflDegToRad, b = m_vecTriplanarSlope.y * kflDegToRad;
    PutF(pb, 592, 1.0f / std::min(std::cos(b) - std::cos(a), -0.0001f));
    PutF(pb, 596, std::cos(a) / std::max(std::cos(a) - std::cos(b), 0.0001f));
    // No grass kinds are kept yet: the null view.
    PutI(pb, 600, g_device.GetNullSrvIndex());
    PutF(pb, 616, GetPomDepth());
    PutF(pb, 620, g_terrainres.m_flPomPuddleHeight);
    const SVec4 fade = GetFadeRange();
    const float k = -1.0f / std::max(fade.y - fade.x, 0.000001f);
    PutF(pb, 624, k);
    PutF(pb, 628, 1.0f - k * fade.x);
    const SClipmapLevel *plevelHeight = PHeightLevel();
    const float E = plevelHeight ? float(plevelHeight->size) * plevelHeight->texel : 0.0f;
    const float rE = E != 0.0f ? 1.0f / E : 0.0f;
    PutF(pb, 632, rE);
    PutF(pb, 636, -rE);
    PutF(pb, 640, 0.0f);
    PutF(pb, 644, 1.0f);

    const bool fNearby = g_pterrain && (g_terrainres.m_xNearby != 2147483647 || g_terrainres.m_yNearby != 2147483647);
    if (fNearby && g_terrainres.m_texNearbyHeight.PTexture()) {
        const CTextureView &view = g_terrainres.m_texNearbyHeight;
        const float W = float(std::max<uint32_t>(view.m_cx, 1));
        const SVec4 o = pview ? pview->m_posRenderOrigin : SVec4{0, 0, 0, 0};
        PutI(pb, 524, view.GetSrvIndex());
        PutF(pb, 556, kflPerCell / W);
        PutF(pb, 560, kflPerCell / W);
        PutF(pb, 564, (o.x - float(g_terrainres.m_xNearby) * kflNearbySquare) * kflPerCell / W + 0.5f / W);
        PutF(pb, 568, (o.y - float(g_terrainres.m_yNearby) * kflNearbySquare) * kflPerCell / W + 0.5f / W);
        PutF(pb, 572, kflHeightPerCell / m_fHeightScale);
    } else {
        PutI(pb, 524, FallbackTextureBlack().GetSrvIndex());
        PutF(pb, 572, 1.0f);
    }

    const float q = g_renderParams.blockFrame.m_arow[RTWK_TerrainPomQuality].value.fl;
    PutI(pb, 648, RoundToInt(2.0f * q + 3.0f));
    PutI(pb, 652, RoundToInt(35.0f * q + 15.0f));
    PutF(pb, 656, GetDataParam());
    PutF(pb, 660, m_flUnderwaterBlurStrength);
    return pb;
}
