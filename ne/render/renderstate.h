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

// The fixed-function state of a context's draws, one state group per field. A command context
// holds the pending block callers change and the applied block last handed to the backend.
struct SRenderState
{
    SRasterState raster;      // group 0x1
    uint32_t adwDepthClip[2]; // 0x2: on when both are non-zero
    uint8_t bReserved4;
    uint8_t bReserved8;
    uint8_t abDepthStencil[24]; // 0x10
    uint32_t aStencilOp[3];     // 0x20: fail, depth fail, pass
    uint32_t dwStencil;         // 0x40: byte 1 read mask, byte 2 write mask, reference byte 0 | byte 3
    float aflBiasA[2];          // 0x80: slope x 16, constant
    float aflBiasB[2];          // 0x100
    uint32_t dwUnused;
    uint8_t abBlend[28]; // 0x200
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
constexpr uint32_t kgrpStencilWord = 0x40;
constexpr uint32_t kgrfRenderStateAll = 0x3fff;

// Every field zero and no group valid, but the two slope words 1.0 and the 0x2000 word 1.
void ResetRenderState(SRenderState *prs);

// The pending-state rule for one group: nothing when the pending block already holds the
// value; else the group is dirty unless the applied block holds it, and the pending block
// takes it.
void SetPendingRaster(CCommandContext *pctx, const SRasterState &raster);
void SetPendingStencilWord(CCommandContext *pctx, uint32_t dwStencil);
