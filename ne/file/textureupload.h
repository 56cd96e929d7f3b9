#pragma once

#include "ne/file/dstoragebackend.h"

// The texture upload the storage backend calls with data read for a texture
// it cannot write itself: the data is copied row by row into an upload buffer
// and copied on the texture's device into the subresource. The uploader's
// device objects are made on first use and remade for another device; its
// lock serialises uploads.
struct STextureUploader;

STextureUploader *PTextureUploaderCreate();
void TextureUploaderDestroy(STextureUploader *puploader);

// The element size of a graphics format in bytes (0 for unknown formats),
// and whether its elements are 4x4 blocks.
uint32_t CbTextureElement(uint32_t format);
bool FBlockCompressedFormat(uint32_t format);

// The texture callback: pvUser is the uploader. False leaves the texture as
// it was.
bool UploadTextureSubresource(d3d12::CResource *ptex, uint32_t subresource, const SStorageBox *pbox,
                              const void *pv, uint64_t cb, void *pvUser);
