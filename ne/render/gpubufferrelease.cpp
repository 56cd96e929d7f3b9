#include "ne/render/gpubufferrelease.h"

#include "ne/render/gpujob.h"

#include <vector>

bool FGpuBufferLive(const CGpuBuffer &buf)
{
    return buf.m_fResource && !buf.m_ab.empty();
}

void ReleaseGpuBuffer(CGpuBuffer *pbuf)
{
    if (!pbuf)
        return;
    pbuf->m_fResource = false;
    pbuf->m_cElement = 0;
    pbuf->m_cbElement = 0;
    pbuf->m_grfCreate = 0;
    std::vector<uint8_t>().swap(pbuf->m_ab);
}
