#include "ne/gfx/gpuupload.h"

#include "ne/render/gpujob.h"

#include <cstring>

bool UploadToNewBuffer(const void *pv, size_t cb, CGpuBuffer *pbuf, uint32_t)
{
    if (!pv || !pbuf || cb > pbuf->m_ab.size())
        return false;
    std::memcpy(pbuf->m_ab.data(), pv, cb);
    return true;
}
