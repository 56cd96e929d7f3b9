#pragma once

#include <cstdint>

class CCommandContext;
class CGpuBuffer;
class CView;
struct STextureRecord;

// The scene renderer's passes that build the occlusion depth grid; each records its dispatch
// on the given context.
enum occpassk : uint32_t
{
    OCCPASSK_Clear,
    OCCPASSK_View,
    OCCPASSK_Resolve,
    OCCPASSK_Final,
};

// Fills the texture with the clear value; with fMarkUsed the upload mapping is marked used.
void OcclusionClearPass(CCommandContext *pctx, const STextureRecord *ptex, const float *aflClear /* [4] */,
                        bool fMarkUsed);
// The first view pass, into the work texture.
void OcclusionViewPass(CCommandContext *pctx, const CView *pview, const STextureRecord *ptexOut,
                       const STextureRecord *ptexWork);
// The second view pass, from the work texture.
void OcclusionResolvePass(CCommandContext *pctx, const CView *pview, const STextureRecord *ptexWork,
                          const STextureRecord *ptexOut);
// The final reduction into the grid's output buffer.
void OcclusionFinalPass(CCommandContext *pctx, uint32_t packedSize, const CGpuBuffer *pbufOut, float fl0,
                        float fl1, int32_t n0, int32_t n1);
