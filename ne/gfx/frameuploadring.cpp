#include "ne/gfx/frameuploadring.h"

#include <algorithm>

CFrameUploadRing g_frameuploadring;

void *CFrameUploadRing::PAlloc(uint64_t cb)
{
    SFrame &frame = m_aframe[m_iframe];
    const uint64_t cbNeed = (std::max<uint64_t>(cb, 1) + s_cbAlign - 1) & ~(s_cbAlign - 1);
    while (frame.iblock < frame.ablock.size()) {
        SBlock &block = frame.ablock[frame.iblock];
        if (block.cb - frame.cbUsed >= cbNeed) {
            uint8_t *pb = block.pb.get() + frame.cbUsed;
            frame.cbUsed += cbNeed;
            return pb;
        }
        ++frame.iblock;
        frame.cbUsed = 0;
    }
    const uint64_t cbBlock = std::max(cbNeed, s_cbBlock);
    // new[] of a 16-byte multiple: the global new aligns to 16 on the targets we build for.
    frame.ablock.push_back({std::unique_ptr<uint8_t[]>(new uint8_t[cbBlock]), cbBlock});
    frame.iblock = frame.ablock.size() - 1;
    frame.cbUsed = cbNeed;
    return frame.ablock.back().pb.get();
}

void CFrameUploadRing::BeginFrame()
{
    m_iframe ^= 1;
    m_aframe[m_iframe].iblock = 0;
    m_aframe[m_iframe].cbUsed = 0;
}
