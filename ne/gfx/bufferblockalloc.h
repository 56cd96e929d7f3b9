#pragma once

#include "ne/gfx/gpublockstrategy.h"

#include <cstdint>
#include <vector>

class CGpuDevice;
class CGpuResource;

namespace d3d12 {
class CResource;
} // namespace d3d12

// Heap kinds of an allocator's blocks (the device's heap type numbers).
constexpr int32_t kBlockHeapDefault = 1;
constexpr int32_t kBlockHeapUpload = 2;
constexpr int32_t kBlockHeapReadback = 3;

// Small buffers share large committed buffers ("blocks") of one heap kind: each allocation is a
// range of a block placed by the block strategy, so making one creates no Direct3D object. The
// device serialises every operation under its buffer lock.
class CBufferBlockAllocator
{
public:
    struct SBlock
    {
        CGpuResource *pres;              // the block's own buffer
        CGpuBlockStrategy::SPool *ppool; // where its ranges lie
        uint8_t *pbCpu;                  // persistent mapping; null in the default heap
    };

    ~CBufferBlockAllocator();

    // A committed buffer of cb bytes with its sub-allocation pool (upload and readback blocks
    // keep one stride back); false (logged on "D3D") when the device refuses it.
    bool FCreateBlock(CGpuDevice *pdevice, uint32_t cb);
    // A new buffer record placed in one of the blocks (a new block when none has room); null
    // when it cannot be placed.
    CGpuResource *PAlloc(CGpuDevice *pdevice, uint32_t cElement, uint32_t cbStride, uint32_t grf);
    // Places an existing record (its count and stride) in a block; false when it cannot.
    bool FAllocInto(CGpuDevice *pdevice, CGpuResource *pres);
    // Gives a record's range back.
    void Free(CGpuResource *pres);
    // Every block goes (the device is being released).
    void ReleaseBlocks(CGpuDevice *pdevice);

    int32_t m_kind = kBlockHeapDefault;
    uint32_t m_cbBlock = 0;
    uint32_t m_cbStride = 0;
    uint32_t m_cbAlign = 1;
    int32_t m_index = -1; // in the device's allocator array
    uint8_t m_fShaderRead = 0;
    uint8_t m_fUav = 0; // blocks allow unordered access
    std::vector<SBlock> m_ablock;
    CGpuBlockStrategy m_strategy;
};

// The allocator a buffer of these backend flags, stride and size is placed by; -1 when it gets
// a committed buffer of its own.
int32_t IBlockAllocatorFor(uint32_t grf, uint32_t cbStride, uint64_t cb);
