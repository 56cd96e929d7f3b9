#pragma once

#include <cstdint>

class CCommandContext;
class CRenderTargetSet;

// Culling and fill of the raster group.
struct SRasterState
{
    int32_t cull;       // 0 none, 1 front faces, 2 back faces
    int32_t fill;       // 1 wireframe, else solid
    int32_t fDepthBias; // 1 on
    int32_t fFrontCcw;  // 1: front faces are counter-clockwise

    bool operator==(const SRasterState &) const = default;
};

// Depth and stencil testing of the depth-stencil group; comparison codes are the engine's (0 less,
// 1 equal, 2 not equal, 3 greater or equal, 4 less or equal, 5 greater, 6 always, 7 never).
struct SDepthStencilState
{
    uint8_t fDepthTest;
    uint8_t abPad1[3];
    int32_t depthWrite; // 1 on
    int32_t cmpDepth;
    int32_t cmpStencil;
    int32_t cmpStencil2; // a second stencil function, not read by the pipeline key
    uint8_t fStencilTest;
    uint8_t abPad21[3];

    bool operator==(const SDepthStencilState &) const = default;
};
static_assert(sizeof(SDepthStencilState) == 24);

// The blend description of target 0: factors and operations in the engine's codes.
struct SBlendDesc
{
    uint8_t fEnable;
    uint8_t fSeparateAlpha;
    uint8_t abPad2[2];
    int32_t srcFactor;
    int32_t dstFactor;
    int32_t srcAlphaFactor;
    int32_t dstAlphaFactor;
    int32_t op;
    int32_t opAlpha;

    bool operator==(const SBlendDesc &) const = default;
};
static_assert(sizeof(SBlendDesc) == 28);

// The fixed-function state of a context's draws, one state group per field. A command context
// holds the pending block callers change and the applied block last handed to the backend.
struct SRenderState
{
    SRasterState raster;      // group 0x1
    uint32_t adwDepthClip[2]; // 0x2: on when both are non-zero
    uint8_t bReserved4;
    uint8_t bReserved8;
    SDepthStencilState depthStencil; // 0x10
    uint32_t aStencilOp[3];          // 0x20: fail, depth fail, pass
    uint32_t dwStencil;         // 0x40: byte 1 read mask, byte 2 write mask, reference byte 0 | byte 3
    float aflBiasA[2];          // 0x80: slope x 16, constant
    float aflBiasB[2];          // 0x100
    uint32_t dwUnused;
    SBlendDesc blend; // 0x200
    uint8_t bReserved400;
    uint8_t bReserved800;
    uint32_t dw1000;
    uint32_t dw2000;   // 1 by default
    uint32_t grfValid; // bit g: group g holds a value
    CRenderTargetSet *prts;
    int32_t arect[4];
    uint8_t fTessellation;
};

constexpr uint32_t kgrpRaster = 0x1;
constexpr uint32_t kgrpDepthStencil = 0x10;
constexpr uint32_t kgrpStencilOps = 0x20;
constexpr uint32_t kgrpStencilWord = 0x40;
constexpr uint32_t kgrpBlend = 0x200;
constexpr uint32_t kgrfRenderStateAll = 0x3fff;

// Every field zero and no group valid, but the two slope words 1.0 and the 0x2000 word 1.
void ResetRenderState(SRenderState *prs);

// The pending-state rule for one group: nothing when the pending block already holds the
// value; else the group is dirty unless the applied block holds it, and the pending block
// takes it.
void SetPendingRaster(CCommandContext *pctx, const SRasterState &raster);
void SetPendingStencilWord(CCommandContext *pctx, uint32_t dwStencil);
void SetPendingDepthStencil(CCommandContext *pctx, const SDepthStencilState &depthStencil);
void SetPendingStencilOps(CCommandContext *pctx, uint32_t opFail, uint32_t opDepthFail, uint32_t opPass);
void SetPendingBlend(CCommandContext *pctx, const SBlendDesc &blend);
// The stencil word from its four bytes: a + b x 2^8 + c x 2^16 + d x 2^24.
void SetStencilWord(CCommandContext *pctx, uint8_t a, uint8_t b, uint8_t c, uint8_t d);

// Hands the pending groups marked dirty to the backend: the applied block becomes the pending
// one and nothing is dirty.
void ApplyContextStateFlags(CCommandContext *pctx);
// A forked context starts from a saved block: the block becomes pending, its render-target set
// is bound with its rectangle, and everything is applied.
void RestoreRenderState(CCommandContext *pctx, const SRenderState &rs);
// Brings a context to the state the next one in the submission begins in: its render-target set
// (bound when it differs) and every group that differs.
void ApplyRenderStateDesc(CCommandContext *pctx, const SRenderState &rs);
// The full-screen defaults: the reset block with every group dirty.
void SetFullscreenRenderState(CCommandContext *pctx);
