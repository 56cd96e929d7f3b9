#pragma once

#include "ne/file/texmeshformat.h"

#include <cstdint>
#include <string>
#include <vector>

// Writers of texture and mesh manifests and bundles, for the content tools
// and the tests: the same layouts the manager reads.

// One texture of a manifest: its data file's name, description, where its
// mip data starts in that file, and its tail (the levels carried inline).
struct STexmanWriterTexture
{
    std::string strName;
    STexmanTextureDesc desc;
    uint32_t ibData = 0;
    std::vector<uint8_t> abTail;
};

// A manifest texture whose tail is the levels the manager keeps without tail data (from 64
// pixels down), cut from its whole mip data.
STexmanWriterTexture TexmanWriterTexture(const std::string &strName, const STexmanTextureDesc &desc,
                                         const std::vector<uint8_t> &abMips);
// Bytes of the texture's whole packed mip chain; 0 for a description that cannot be laid out.
uint64_t CbTexmanMips(const STexmanTextureDesc &desc);

std::vector<uint8_t> WriteTexmanManifest(const std::vector<STexmanWriterTexture> &atex,
                                         const std::vector<STexmanMeshDesc> &amesh);
// A texture data file: header, string list, guard, the descriptions, then at
// the header's data offset the mip data.
std::vector<uint8_t> WriteTexmanTextureBundle(const STexmanTextureDesc &desc, const std::vector<uint8_t> &abMips);
// A mesh data file; the description's data base is where the data goes.
std::vector<uint8_t> WriteTexmanMeshBundle(const STexmanMeshDesc &desc, const std::vector<uint8_t> &abData);
// Offset of the mip data the texture bundle writer puts it at.
constexpr uint32_t kibTexmanBundleMips = 1024;
