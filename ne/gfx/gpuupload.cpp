#include "ne/gfx/gpuupload.h"

#include "ne/gfx/gpuresource.h"
#include "ne/render/gpubuffer.h"

#include <cstring>

bool UploadToNewBuffer(const void *pv, size_t cb, CGpuBuffer *pbuf, uint32_t ibDst)
{
    CGpuResource *pres = pbuf ? pbuf->PResource() : nullptr;
    uint8_t *pbDst = pres ? pres->PbContents() : nullptr;
    if (!pv || !pbDst || ibDst > pres->CbSize() || cb > pres->CbSize() - ibDst)
        return false;
    std::memcpy(pbDst + ibDst, pv, cb);
    return true;
}
