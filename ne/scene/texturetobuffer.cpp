#include "ne/scene/texturetobuffer.h"

#include "ne/render/commandcontext.h"
#include "ne/render/gpubuffer.h"

void TextureToBuffer(CCommandContext *pctx, const CTextureView *pviewSrc, CGpuBuffer *pbufDst, float flSampleScale,
                     float flScale, float flOffset, uint32_t cAlignRow)
{
    pctx->Record(GPUCMDK_Pass, pviewSrc, pbufDst);
    SGpuCommand &cmd = pctx->m_acmd.back();
    cmd.au[0] = kScenePassTextureToBuffer;
    cmd.au[1] = uint32_t(pbufDst->GetUavIndex());
    cmd.au[2] = cAlignRow < 1 ? 1 : cAlignRow;
    cmd.afl[0] = flSampleScale;
    cmd.afl[1] = flScale;
    cmd.afl[2] = flOffset;
}
