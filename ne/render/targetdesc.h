#pragma once

#include <cstdint>

class CGpuTexture;

// Flags of a colour-target description.
constexpr uint32_t kfColorTargetNoCreate = 0x20;
constexpr uint32_t kfColorTargetDynamicResolution = 0x80;
constexpr uint32_t kfColorTargetRenderTarget = 0x100; // or depth-stencil use for a depth format
constexpr uint32_t kfColorTargetUnorderedAccess = 0x200;
// Flags of a depth-target description.
constexpr uint32_t kfDepthTargetNoCreate = 0x4;
constexpr uint32_t kfDepthTargetDynamicResolution = 0x10;

// Device formats of depth textures.
constexpr uint32_t kDxgiD32FloatS8X24Uint = 20;
constexpr uint32_t kDxgiD32Float = 40;
constexpr uint32_t kDxgiD16Unorm = 55;

// How a render-target set describes one of its colour textures (32 bytes).
struct SColorTargetDesc
{
    uint32_t cx;
    uint32_t cy;
    uint32_t word0;
    uint32_t cArray;
    uint32_t texformat;
    uint32_t aword[2];
    uint32_t flags;
};
static_assert(sizeof(SColorTargetDesc) == 32);

// And its depth texture (40 bytes).
struct SDepthTargetDesc
{
    uint32_t cx;
    uint32_t cy;
    uint32_t word0;
    uint32_t cArray;
    uint32_t f32Bit;
    uint32_t fStencil;
    uint32_t aword[3];
    uint32_t flags;
};
static_assert(sizeof(SDepthTargetDesc) == 40);

// A target filled from either description.
struct STargetRecord
{
    uint32_t cx = 0;
    uint32_t cy = 0;
    uint32_t iSliceFirst = 0;
    uint32_t iSliceLast = 0;
    uint32_t texformat = 0; // colour targets
    bool f32Bit = false;    // depth targets
    bool fStencil = false;
    CGpuTexture *ptex = nullptr;
};

void ResetColorTargetDesc(SColorTargetDesc *pdesc);
void ResetDepthTargetDesc(SDepthTargetDesc *pdesc);
// D32_FLOAT_S8X24_UINT with stencil, D32_FLOAT for a 32-bit depth, else D16_UNORM.
uint32_t DepthDxgiFormat(bool f32Bit, bool fStencil);
// Fill the target and, unless the description says not to, create its one-mip texture.
void CreateColorTargetTexture(STargetRecord *ptarget, const SColorTargetDesc &desc);
void CreateDepthTargetTexture(STargetRecord *ptarget, const SDepthTargetDesc &desc);
