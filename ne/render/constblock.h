#pragma once

#include "ne/render/gpubuffer.h"

#include <cstdint>

class CCommandContext;

// Constant blocks are sized in steps of the constant-buffer placement granularity.
constexpr uint32_t kcbConstBlockAlign = 256;
// The range's 24-bit size field bounds a block.
constexpr uint32_t kcbConstBlockMax = 16776960;

// A block of shader constants: where the CPU writes them and the GPU range they are read from.
// Per-frame blocks come from the upload ring and live until their frame retires; a persistent
// block owns heap memory, has address 0 until uploaded and is uploaded in every frame it is bound.
struct SConstBlock
{
    void *m_pv = nullptr;
    SGpuRange m_range = {0, 0, 0, 0, 0}; // all zero until allocated, as its holders' constructors leave it
};

// The rounded size: a multiple of 256, 0 past the largest block.
uint32_t CbConstBlockRounded(uint32_t cb);

// Per-frame memory for the block; on a full ring the block gets no memory (null pointer, empty
// range). Any recording thread.
void AllocConstantBlock(SConstBlock *pblock, CCommandContext *pctx, uint32_t cb);
void AllocConstantBlockCompute(SConstBlock *pblock, CCommandContext *pctx, uint32_t cb);
// Zeroed heap memory on a 256-byte boundary; the range has address 0 and the rounded size. No
// memory (and an empty range) on a failed allocation.
void AllocConstantBlockPersistent(SConstBlock *pblock, uint32_t cb);
// Copies the block's memory into new per-frame memory and points the range at it.
void UploadConstantBlock(SConstBlock *pblock, CCommandContext *pctx);
void UploadConstantBlockCompute(SConstBlock *pblock, CCommandContext *pctx);
void BindConstantBlock(const SConstBlock *pblock, uint32_t stage, uint32_t slot, CCommandContext *pctx);
void BindConstantBlockCompute(const SConstBlock *pblock, uint32_t slot, CCommandContext *pctx);
// Frees a persistent block's memory and clears the block; the shared empty block is only cleared.
void FreeOwnedArray(SConstBlock *pblock);
// The engine's one empty block (256 zero bytes), bound where a user has no constants.
const SConstBlock &EmptyConstantBlock();

// Loose constants an effect or pass writes before uploading them: 256 words and a dirty byte
// that any changing write sets. Owned by one thread at a time.
struct SConstStaging
{
    static constexpr uint32_t s_cWord = 256;
    uint32_t m_aw[s_cWord] = {};
    uint32_t m_wUnused = 0;
    uint8_t m_fDirty = 0;
};

// Stores each value that differs from the word at iWord + i (compared as floats: +0 equals -0,
// and a NaN on either side counts as equal) and then sets the dirty byte. Writes past the 256
// words are dropped.
void SetConstantFloats(SConstStaging *pstaging, uint32_t iWord, const float *afl, uint32_t c);
void SetConstantInts(SConstStaging *pstaging, uint32_t iWord, const int32_t *an, uint32_t c);
