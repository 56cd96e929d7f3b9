#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Per-frame transient memory that the GPU reads during the frame it was made
// in. A frame's blocks are kept through the next frame (the GPU may still be
// reading them) and reused the frame after. Main thread.
class CFrameUploadRing
{
public:
    static constexpr uint64_t s_cbBlock = 64 * 1024;
    static constexpr uint64_t s_cbAlign = 16;

    // Memory valid until the end of the next frame; aligned 16.
    void *PAlloc(uint64_t cb);
    // The frame starts: the memory of the frame before last is reused.
    void BeginFrame();

private:
    struct SBlock
    {
        std::unique_ptr<uint8_t[]> pb;
        uint64_t cb;
    };
    struct SFrame
    {
        std::vector<SBlock> ablock;
        size_t iblock = 0;   // the block allocations are cut from
        uint64_t cbUsed = 0; // in that block
    };

    SFrame m_aframe[2];
    int m_iframe = 0;
};

extern CFrameUploadRing g_frameuploadring;
