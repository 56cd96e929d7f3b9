#pragma once

#include "ne/render/samplerdesc.h"

#include <cstdint>

// Defaults: wrap, point filters, filter variant 1, mip filter 1, no comparison; LOD 0 to
// 4095/256, not per-frame, not cached.
void ResetSamplerDesc(CSamplerDesc *pdesc);
// Each setter masks its value to the field and clears the cached index, so the next lookup finds
// or makes the matching sampler.
void SetSamplerAddress(CSamplerDesc *pdesc, uint32_t u, uint32_t v, uint32_t w);
void SetSamplerFilter(CSamplerDesc *pdesc, uint32_t mag, uint32_t min);
void SetSamplerBits18(CSamplerDesc *pdesc, uint32_t value);
void SetSamplerBits24(CSamplerDesc *pdesc, uint32_t value);
// Bindless sampler index: one persistent index per distinct 16-byte description, in the order
// of first use, cached in the description; a per-frame description is looked up each time and
// caches nothing. Any recording thread.
int32_t GetSamplerIndex(CSamplerDesc *pdesc);

// The front end's shared descriptions, set up at start-up: point (filter fields 0) and linear
// (filter fields 1), both clamping in every direction.
void InitSharedSamplers();
extern CSamplerDesc g_samplerPoint;
extern CSamplerDesc g_samplerLinear;
