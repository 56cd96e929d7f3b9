#include "ne/camera/view.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainviewconsts.h"
#include "ne/render/commandcontext.h"
#include "ne/render/fallbacktextures.h"
#include "ne/render/gpujob.h"
#include "ne/render/rendercontext.h"
#include "ne/render/samplerindex.h"
#include "ne/render/textureview.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kcPatchDrawMax = 256;
constexpr uint32_t kcbPatchArgs = 32;
constexpr uint32_t kcbPatchIndices = 24576 * 2;
constexpr uint32_t kcbPatchBlock = 356;
constexpr uint32_t kcbArgsBlock = 32;
constexpr uint32_t kcThreadPatch = 1024;
constexpr uint32_t kibPlanes = 64;
constexpr uint32_t kibOcclusionFlag = 160;
constexpr uint32_t kibOcclusionSize = 164;
constexpr uint32_t kibOcclusionTexture = 180;
constexpr uint32_t kibSampler = 212;
constexpr uint32_t kibGridMatrix = 228;
constexpr uint32_t kibCullMatrix = 292;
constexpr uint32_t kreqTransient = kreqGpuBufPooled;

void PutI(uint8_t *pb, uint32_t ib, int32_t n)
{
    std::memcpy(pb + ib, &n, 4);
}

} // namespace

void CTerrain::DispatchWithConstants(STechniqueRef *pref, CCommandContext *pctx, uint32_t x, uint32_t y,
                                     uint32_t z, const uint8_t *pbBlock, uint32_t cbBlock, uint32_t ibBlock)
{
    const size_t ccmd = pctx->m_acmd.size();
    DispatchThreads(pref, pctx, x, y, z);
    if (pctx->m_acmd.size() > ccmd) {
        SGpuCommand &cmd = pctx->m_acmd.back();
        cmd.au[3] = ibBlock;
        cmd.abConst.assign(pbBlock, pbBlock + cbBlock);
    }
}

void CTerrain::BuildPatchGpuData(CCommandContext *pctx, const CView *pview)
{
    const uint32_t cNear = uint32_t(m_aryNear.size());
    const uint32_t n = std::min<uint32_t>(cNear + uint32_t(m_aryFar.size()), kcPatchDrawMax);
    if (n == 0 || !pctx)
        return;
    uint32_t ibBlock = 0;
    auto *pbBlock = static_cast<uint8_t *>(PvAllocUploadRing(kcbPatchBlock, &ibBlock));
    auto *pbRecords = static_cast<uint8_t *>(PvAllocFrameMemory(n * kcbTileBinding, 16));
    auto *agrfStitch = static_cast<uint32_t *>(PvAllocFrameMemory(n * 4, 16));
    if (!pbBlock || !pbRecords || !agrfStitch)
        return;
    std::memset(pbBlock, 0, kcbPatchBlock);

    for (uint32_t i = 0; i < n; ++i) {
        const STerrainPatch &patch = m_aryPatch[size_t(i < cNear ? m_aryNear[i] : m_aryFar[i - cNear])];
        const STerrainCellRect rc = {patch.x0, patch.y0, patch.x1, patch.y1};
        const STerrainCellRect rcNode =
            patch.pnode ? STerrainCellRect{patch.pnode->x0, patch.pnode->y0, patch.pnode->x1, patch.pnode->y1}
                        : rc;
        FillTileBinding(pview, rc, rcNode, patch.prec, true, pbRecords + size_t(i) * kcbTileBinding);
        agrfStitch[i] = StitchMask(patch.aiNeighbour[0] >= 0, patch.aiNeighbour[1] >= 0,
                                   patch.aiNeighbour[2] >= 0, patch.aiNeighbour[3] >= 0);
        m_mapPatchDraw.emplace(STerrainRect{patch.x0, patch.y0, patch.x1, patch.y1},
                               STerrainPatchDraw{i * kcbPatchArgs, i * kcbPatchIndices});
    }

    CGpuBuffer bufRecords, bufStitch;
    bufRecords.CreateWithData(pbRecords, kcbTileBinding, n, kreqTransient);
    bufStitch.CreateWithData(agrfStitch, 4, n, kreqTransient);
    PutI(pbBlock, 0, bufRecords.GetSrvIndex());
    PutI(pbBlock, 16, bufStitch.GetSrvIndex());
    PutI(pbBlock, 32, m_bufPatchIndex.GetUavIndex());
    PutI(pbBlock, 48, m_bufPatchIndexCount.GetUavIndex());

    // The view's six planes, moved to its culling origin and pushed out by a cell under the
    // ground's heights.
    if (pview) {
        const SVec4 o = pview->m_posRenderOrigin;
        for (int k = 0; k < CView::IPLANE_Max; ++k) {
            const SVec4 &plane = pview->m_aplaneFrustum[k];
            const float afl[4] = {plane.x, plane.y, plane.z,
                                  plane.w - (plane.x * o.x + plane.y * o.y + plane.z * o.z) -
                                      (plane.z + 1.0f) * kflTerrainCell};
            std::memcpy(pbBlock + kibPlanes + 16 * uint32_t(k), afl, sizeof(afl));
        }
        std::memcpy(pbBlock + kibGridMatrix, &pview->m_mpWorldToClip, 64);
        std::memcpy(pbBlock + kibCullMatrix, &pview->m_mpWorldToClip, 64);
    }
    // No occlusion texture is kept yet: the test is off and the fallback stands in.
    PutI(pbBlock, kibOcclusionFlag, 0);
    const float aflSize[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::memcpy(pbBlock + kibOcclusionSize, aflSize, sizeof(aflSize));
    PutI(pbBlock, kibOcclusionTexture, FallbackTextureBlack().GetSrvIndex());
    CSamplerDesc desc;
    ResetSamplerDesc(&desc);
    SetSamplerAddress(&desc, 1, 1, 1);
    SetSamplerBits18(&desc, 1);
    SetSamplerBits24(&desc, 1);
    PutI(pbBlock, kibSampler, GetSamplerIndex(&desc));

    pctx->Record(GPUCMDK_TransitionState, &m_bufPatchIndex);
    DispatchWithConstants(&m_refPatchIndex, pctx, n * kcThreadPatch, 1, 1, pbBlock, kcbPatchBlock, ibBlock);

    uint32_t ibArgs = 0;
    if (auto *pbArgs = static_cast<uint8_t *>(PvAllocUploadRing(kcbArgsBlock, &ibArgs))) {
        std::memset(pbArgs, 0, kcbArgsBlock);
        PutI(pbArgs, 0, m_bufPatchIndexCount.GetSrvIndex());
        PutI(pbArgs, 4, m_bufPatchDrawArgs.GetUavIndex());
        pctx->Record(GPUCMDK_TransitionState, &m_bufPatchIndexCount);
        pctx->Record(GPUCMDK_TransitionState, &m_bufPatchDrawArgs);
        DispatchWithConstants(&m_refPatchDrawArgs, pctx, n, 1, 1, pbArgs, kcbArgsBlock, ibArgs);
    }
    bufRecords.Release();
    bufStitch.Release();
}
