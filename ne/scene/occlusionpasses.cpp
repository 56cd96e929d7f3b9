#include "ne/scene/occlusionpasses.h"

#include "ne/render/commandcontext.h"

void OcclusionClearPass(CCommandContext *pctx, const STextureRecord *ptex, const float *aflClear,
                        bool fMarkUsed)
{
    pctx->Record(GPUCMDK_Pass, ptex);
    SGpuCommand &cmd = pctx->m_acmd.back();
    cmd.au[0] = OCCPASSK_Clear;
    cmd.au[1] = fMarkUsed ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        cmd.afl[i] = aflClear[i];
}

void OcclusionViewPass(CCommandContext *pctx, const CView *pview, const STextureRecord *ptexOut,
                       const STextureRecord *ptexWork)
{
    pctx->Record(GPUCMDK_Pass, pview, ptexOut, ptexWork);
    pctx->m_acmd.back().au[0] = OCCPASSK_View;
}

void OcclusionResolvePass(CCommandContext *pctx, const CView *pview, const STextureRecord *ptexWork,
                          const STextureRecord *ptexOut)
{
    pctx->Record(GPUCMDK_Pass, pview, ptexWork, ptexOut);
    pctx->m_acmd.back().au[0] = OCCPASSK_Resolve;
}

void OcclusionFinalPass(CCommandContext *pctx, uint32_t packedSize, const CGpuBuffer *pbufOut, float fl0,
                        float fl1, int32_t n0, int32_t n1)
{
    pctx->Record(GPUCMDK_Pass, pbufOut);
    SGpuCommand &cmd = pctx->m_acmd.back();
    cmd.au[0] = OCCPASSK_Final;
    cmd.au[1] = packedSize;
    cmd.au[2] = uint64_t(uint32_t(n0));
    cmd.au[3] = uint64_t(uint32_t(n1));
    cmd.afl[0] = fl0;
    cmd.afl[1] = fl1;
}
