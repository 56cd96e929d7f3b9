#include "ne/render/occlusionjob.h"

#include "ne/camera/view.h"
#include "ne/core/jobdep.h"
#include "ne/math/occlusiongrid.h"
#include "ne/scene/occlusionpasses.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

constexpr float kflOccluderDepthBias = 5000.0f;
constexpr float kflFinalPassScale = 1.0f;
constexpr int32_t kfinalPassArg0 = 0;
constexpr int32_t kfinalPassArg1 = 4;
constexpr uint32_t kcbTransientRecord = 16;
constexpr int kkindTransient = 2;

// Cell rectangles of the occluders that can hide anything, farthest first.
int BuildOccluderRecords(const SOcclusionJobRecord &rec, int width, int height,
                         SOccluderRecord *aocc /* [kcOccluderMax] */)
{
    int cOcc = 0;
    const int cOccluder = std::clamp(rec.cOccluder, 0, kcOccluderMax);
    for (int i = 0; i < cOccluder; ++i) {
        const SOccluderBox &occluder = rec.aoccluder[i];
        int aRect[4];
        float nearDepth, farDepth;
        Grid2DProjectOccluder(occluder.box, occluder.xf, rec.aProj, rec.vEye, width - 1, height - 1, aRect,
                              &nearDepth, &farDepth);
        if (!(farDepth >= 0.0f) || aRect[2] <= aRect[0] || aRect[3] <= aRect[1])
            continue;
        const float key = std::min(farDepth + kflOccluderDepthBias, rec.pview->m_distFar);
        aocc[cOcc++] = {aRect[0], aRect[1], aRect[2], aRect[3], key};
    }
    // At most eight records: an insertion sort, largest key first (ties in any order).
    for (int i = 1; i < cOcc; ++i) {
        const SOccluderRecord occ = aocc[i];
        int j = i;
        for (; j > 0 && aocc[j - 1].depthKey < occ.depthKey; --j)
            aocc[j] = aocc[j - 1];
        aocc[j] = occ;
    }
    return cOcc;
}

void RecordOccluderPass(const SOcclusionJobRecord &rec, CCommandContext *pctx)
{
    if (rec.cOccluder <= 0)
        return;
    const uint32_t width = rec.texOutput.size & 0xffff, height = rec.texOutput.size >> 16;
    SOccluderRecord aocc[kcOccluderMax];
    const int cOcc = BuildOccluderRecords(rec, int(width), int(height), aocc);

    uint32_t ibRing = 0;
    uint8_t *pbBlock = static_cast<uint8_t *>(PvAllocUploadRing(kcbOccluderBlock, &ibRing));
    if (!pbBlock)
        return;
    // Bytes 4 to 31 are reserved and left as the ring holds them.
    const uint32_t iUav = rec.texWork.iUav;
    const uint32_t cOccWord = uint32_t(cOcc);
    std::memcpy(pbBlock, &iUav, 4);
    std::memcpy(pbBlock + kibOccluderBlockWidth, &width, 4);
    std::memcpy(pbBlock + kibOccluderBlockHeight, &height, 4);
    std::memcpy(pbBlock + kibOccluderBlockCount, &cOccWord, 4);
    std::memcpy(pbBlock + kibOccluderBlockRecords, aocc, sizeof(SOccluderRecord) * size_t(cOcc));

    pctx->Record(GPUCMDK_Dispatch, &rec.texWork);
    SGpuCommand &cmd = pctx->m_acmd.back();
    cmd.au[0] = width;
    cmd.au[1] = height;
    cmd.au[2] = 1;
    cmd.au[3] = ibRing;
    cmd.abConst.assign(pbBlock, pbBlock + kcbOccluderBlock);
}

} // namespace

void RecordOcclusionJob(SOcclusionJobRecord *prec, CGpuJob *pjob)
{
    CCommandContext *pctx = &pjob->m_ctx;
    const float aflClear[4] = {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    OcclusionClearPass(pctx, &prec->texWork, aflClear, false);
    pctx->Record(GPUCMDK_RegisterTexture, &prec->texWork);
    if (prec->fenceWait != 0) {
        pctx->Record(GPUCMDK_WaitFence);
        pctx->m_acmd.back().au[0] = prec->fenceWait;
    }
    OcclusionViewPass(pctx, prec->pview, &prec->texOutput, &prec->texWork);
    RecordOccluderPass(*prec, pctx);
    pctx->Record(GPUCMDK_TransitionForRead, &prec->texWork);
    OcclusionResolvePass(pctx, prec->pview, &prec->texWork, &prec->texOutput);
    OcclusionFinalPass(pctx, prec->texOutput.size, prec->pbufOutput, kflFinalPassScale, kflFinalPassScale,
                       kfinalPassArg0, kfinalPassArg1);
    if (prec->pbufSecond) {
        pctx->Record(GPUCMDK_CopyBuffer, prec->pbufOutput, prec->pbufSecond);
        pctx->m_acmd.back().au[0] =
            uint64_t(prec->pbufOutput->ElementCount()) * prec->pbufOutput->Stride();
    }
    prec->pbufOutput->CopyToReadbackCompute(pctx);

    uint64_t fenceWait = 0;
    if (prec->fWait)
        pjob->SubmitIfPending(&fenceWait);
    const uint8_t abTransient[kcbTransientRecord] = {};
    InitTransientGpuAllocKind2(pjob, kkindTransient, abTransient, 1);
    pctx->Record(GPUCMDK_TransitionState, &prec->texOutput);
    pjob->m_iConstPending = prec->iConst;
    pjob->m_cConstPending = prec->cConst;
    pjob->SubmitIfPending(nullptr);
    if (prec->fWait)
        WaitForGpuFence(pjob, fenceWait);
}

void OcclusionJob(void *pvRecord)
{
    SOcclusionJobRecord *prec = static_cast<SOcclusionJobRecord *>(pvRecord);
    {
        CGpuJob job;
        RecordOcclusionJob(prec, &job);
        job.Destroy();
    }
    // Copied first: the last release may let the owner reuse the record.
    CJobDependency *apdep[kcOcclusionDependencyMax];
    const int cDep = std::clamp(prec->cDep, 0, kcOcclusionDependencyMax);
    std::copy(prec->apdep, prec->apdep + cDep, apdep);
    for (int i = 0; i < cDep; ++i)
        apdep[i]->Release();
}
