#pragma once

#include <cstdint>

// A constant block that lives until it is freed: its CPU memory and the address the GPU reads
// it at. Heap memory shared with the device, so the two name the same bytes.
struct SConstantBlock
{
    void *pv = nullptr; // CPU address; null: no block
    uint64_t gpuva = 0; // GPU address
};
static_assert(sizeof(SConstantBlock) == 16);

constexpr uint32_t kcbConstantBlockAlign = 256;

// A zeroed block of cb bytes, rounded up to 256; null on a failed allocation.
SConstantBlock AllocConstantBlockPersistent(uint32_t cb);
// Frees a block and clears it. The shared empty block and an empty record are only cleared.
void FreeConstantBlockPersistent(SConstantBlock *pblock);
// The engine's one empty block (256 zero bytes), bound where a user has no constants.
const SConstantBlock &EmptyConstantBlock();
