#include "ne/gfx/gpuupload.h"

#include "ne/gfx/gpuresource.h"
#include "ne/render/gpubuffer.h"

#include <algorithm>
#include <cstring>

bool UploadToNewBuffer(const void *pv, size_t cb, CGpuBuffer *pbuf, uint32_t ibDst)
{
    CGpuResource *pres = pbuf ? pbuf->PResource() : nullptr;
    uint8_t *pbDst = pres ? pres->PbContents() : nullptr;
    if (!pv || !pbDst || ibDst >= pres->CbSize())
        return false;
    const size_t cbCopy = std::min<uint64_t>(cb, pres->CbSize() - ibDst);
    if (cbCopy == 0)
        return false;
    std::memcpy(pbDst + ibDst, pv, cbCopy);
    return true;
}
