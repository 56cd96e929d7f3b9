#include "ne/scene/copytexturerect.h"

#include "ne/math/vec.h"
#include "ne/render/commandcontext.h"

#include <cstring>

void CopyTextureRect(CCommandContext *pctx, const CTextureView *pviewSrc, const CTextureView *pviewDst,
                     const float aflSrc[4], const int32_t aiDst[4], const SVec4 &vecMul, const SVec4 &vecAdd,
                     uint8_t grf)
{
    if (!pctx || aiDst[2] <= aiDst[0] || aiDst[3] <= aiDst[1])
        return;
    SCopyTextureRectParams params = {};
    std::memcpy(params.aflSrc, aflSrc, sizeof(params.aflSrc));
    std::memcpy(params.aiDst, aiDst, sizeof(params.aiDst));
    std::memcpy(params.aflMul, &vecMul, sizeof(params.aflMul));
    std::memcpy(params.aflAdd, &vecAdd, sizeof(params.aflAdd));
    params.grf = grf;
    pctx->Record(GPUCMDK_Pass, pviewSrc, pviewDst);
    SGpuCommand &cmd = pctx->m_acmd.back();
    cmd.au[0] = kScenePassCopyTextureRect;
    cmd.au[1] = uint64_t(aiDst[2] - aiDst[0]);
    cmd.au[2] = uint64_t(aiDst[3] - aiDst[1]);
    cmd.au[3] = 1;
    const auto *pb = reinterpret_cast<const uint8_t *>(&params);
    cmd.abConst.assign(pb, pb + sizeof(params));
}
