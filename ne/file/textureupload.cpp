#include "ne/file/textureupload.h"

#include "extern/standin/d3d12/d3d12.h"

#include <cstring>
#include <mutex>

struct STextureUploader
{
    std::mutex lock;
    d3d12::CDevice *pdevice = nullptr;
    d3d12::CCommandQueue *pqueue = nullptr;
    d3d12::CGraphicsCommandList *plist = nullptr;
    d3d12::CFence *pfence = nullptr;
    uint64_t fenceValue = 0;
};

namespace {

void ReleaseDeviceObjects(STextureUploader *pup)
{
    if (pup->plist)
        pup->plist->Release();
    if (pup->pqueue)
        pup->pqueue->Release();
    if (pup->pfence)
        pup->pfence->Release();
    if (pup->pdevice)
        pup->pdevice->Release();
    pup->plist = nullptr;
    pup->pqueue = nullptr;
    pup->pfence = nullptr;
    pup->pdevice = nullptr;
    pup->fenceValue = 0;
}

bool FUseDevice(STextureUploader *pup, d3d12::CDevice *pdevice)
{
    if (pup->pdevice == pdevice)
        return true;
    ReleaseDeviceObjects(pup);
    pdevice->AddRef();
    pup->pdevice = pdevice;
    if (pdevice->CreateCommandQueue(0, &pup->pqueue) != d3d12::kOk ||
        pdevice->CreateCommandList(0, &pup->plist) != d3d12::kOk ||
        pdevice->CreateFence(0, &pup->pfence) != d3d12::kOk) {
        ReleaseDeviceObjects(pup);
        return false;
    }
    return true;
}

} // namespace

uint32_t CbTextureElement(uint32_t format)
{
    struct SRange
    {
        uint32_t first, last, cb;
    };
    static constexpr SRange s_arange[] = {
        {1, 4, 16},    {73, 78, 16}, {82, 84, 16},  {94, 99, 16},    {5, 8, 12},      {9, 19, 8},
        {68, 72, 8},   {79, 81, 8},  {102, 103, 8}, {108, 109, 8},   {48, 59, 2},     {85, 86, 2},
        {114, 115, 2}, {60, 66, 1},  {111, 113, 1}, {106, 106, 255}, {110, 110, 255},
    };
    for (const SRange &range : s_arange) {
        if (format >= range.first && format <= range.last)
            return range.cb;
    }
    return format >= 1 && format <= 115 ? 4 : 0;
}

bool FBlockCompressedFormat(uint32_t format)
{
    return (format >= 70 && format <= 84) || (format >= 94 && format <= 99);
}

STextureUploader *PTextureUploaderCreate()
{
    return new STextureUploader;
}

void TextureUploaderDestroy(STextureUploader *puploader)
{
    ReleaseDeviceObjects(puploader);
    delete puploader;
}

bool UploadTextureSubresource(d3d12::CResource *ptex, uint32_t subresource, const SStorageBox *pbox,
                              const void *pv, uint64_t cb, void *pvUser)
{
    (void)pbox; // the whole subresource is written
    auto *pup = static_cast<STextureUploader *>(pvUser);
    if (!pup || !ptex || !ptex->FTexture())
        return false;
    std::lock_guard<std::mutex> lock(pup->lock);
    if (!FUseDevice(pup, ptex->PDevice()))
        return false;
    d3d12::SFootprint footprint;
    uint64_t cbTotal = 0;
    pup->pdevice->GetCopyableFootprint(ptex, &footprint, &cbTotal);
    const d3d12::SResourceDesc &desc = ptex->Desc();
    const bool fBlocks = FBlockCompressedFormat(desc.format);
    const uint64_t cElemWide = fBlocks ? (uint64_t(desc.width) + 3) / 4 : desc.width;
    const uint64_t cRow = fBlocks ? (uint64_t(desc.height) + 3) / 4 : desc.height;
    const uint64_t cbRowSource = cElemWide * CbTextureElement(desc.format);
    // The data must hold every row: nothing is read past its end.
    if (cbRowSource == 0 || cbRowSource > footprint.rowPitch || cb < cbRowSource * cRow)
        return false;
    d3d12::SResourceDesc descBuffer;
    descBuffer.heap = d3d12::HeapType::Upload;
    descBuffer.cb = cbTotal;
    descBuffer.initialState = d3d12::kStateGenericRead;
    d3d12::CResource *pbuffer = nullptr;
    if (pup->pdevice->CreateCommittedResource(descBuffer, &pbuffer) != d3d12::kOk)
        return false;
    void *pvMapped = nullptr;
    if (pbuffer->Map(&pvMapped) != d3d12::kOk) {
        pbuffer->Release();
        return false;
    }
    for (uint64_t iRow = 0; iRow < cRow; ++iRow)
        std::memcpy(static_cast<uint8_t *>(pvMapped) + footprint.offset + iRow * footprint.rowPitch,
                    static_cast<const uint8_t *>(pv) + iRow * cbRowSource, cbRowSource);
    pbuffer->Unmap();
    pup->plist->CopyBufferToTexture(ptex, subresource, pbuffer, footprint);
    pup->plist->Close();
    d3d12::CGraphicsCommandList *plist = pup->plist;
    bool fOk = pup->pqueue->ExecuteCommandLists(1, &plist) == d3d12::kOk &&
               pup->pqueue->Signal(pup->pfence, ++pup->fenceValue) == d3d12::kOk;
    if (fOk && pup->pfence->CompletedValue() < pup->fenceValue)
        fOk = pup->pfence->WaitForValue(pup->fenceValue) == d3d12::kOk;
    pup->plist->Reset();
    pbuffer->Release();
    return fOk;
}
