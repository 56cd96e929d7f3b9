#pragma once

#include "ne/core/str.h"

#include <cstdint>
#include <vector>

class CInStream;

// The byte layouts of texture and mesh manifests and bundles, read with
// every count, offset and code checked: these files are outside input, and a
// damaged one fails its read instead of reaching past a table or a file.

constexpr uint32_t kmagicTexmanManifest = 0x534D414E; // "NAMS"
constexpr uint32_t kmagicTexmanTexture = 0x53425458;  // "XTBS"
constexpr uint32_t kmagicTexmanMesh = 0x53424D53;     // "SMBS"
constexpr int kcbTexmanHeader = 28;
constexpr int kcTexmanLodBufferMax = 16;
constexpr int kcTexmanMeshStepMax = 8;
constexpr int kcTexmanLevelMax = 16;
constexpr uint8_t kTexmanTypeMax = 3;
constexpr uint8_t kTexmanFormatMax = 23;
constexpr int kcchTexmanNameMax = 255;

struct STexmanHeader
{
    uint32_t magic = 0;
    uint8_t version = 0;
    uint8_t target = 0;
    uint8_t variant = 0;
    uint8_t abId[16] = {};
    int32_t ibData = 0;
};

struct STexmanTextureDesc
{
    uint64_t key = 0;
    uint8_t type = 0;
    uint8_t format = 0;
    uint8_t kind = 0;
    uint8_t grfConfig = 0; // bit i: the texture exists in configuration i
    uint16_t dx = 0;
    uint16_t dy = 0;
    uint16_t dz = 0;
    uint8_t cLevel = 0;
    uint8_t grf = 0; // 1: nine points follow; 2: keeps no tail
    float aafl[9][3] = {};
};

struct STexmanManifestTexture
{
    CStr strName;
    STexmanTextureDesc desc;
    uint32_t ibData = 0; // inside the texture's data file
    uint64_t ibTail = 0; // inside the manifest
    uint64_t cbTail = 0; // up to the next record's tail
};

struct STexmanLod
{
    uint64_t key = 0;
    uint32_t ibBlock = 0;
    uint8_t ab[2] = {};
    uint8_t cBuffer = 0;
    int32_t aibBuffer[kcTexmanLodBufferMax] = {}; // negative: no buffer
};

struct STexmanMeshStep
{
    uint8_t threshold = 0;
    int32_t ibEnd = 0; // from the data base
};

struct STexmanMeshDesc
{
    CStr strName;
    uint8_t abId[16] = {};
    uint32_t ibBase = 0;
    uint32_t cbData = 0;
    std::vector<STexmanLod> alod;
    int cStep = 0;
    STexmanMeshStep astep[kcTexmanMeshStepMax];
};

struct STexmanManifest
{
    std::vector<STexmanManifestTexture> atex;
    std::vector<STexmanMeshDesc> amesh;
    uint32_t ibTailEnd = 0;
};

// Reads the 28-byte header in one read; false on a short read, another code,
// a version other than 1, a target other than 0 or 29, a variant above 1.
bool FReadTexmanHeader(CInStream &stream, uint32_t magic, STexmanHeader *phdr);
// One texture description; false on a short read, a type above 3, a format
// above 23 (the format table's last row), or more than 16 levels.
bool FReadTexmanTextureDesc(CInStream &stream, STexmanTextureDesc *pdesc);
// One texture record of a manifest: name, identifier, description, data and
// tail offsets; false as for the description, or for an unsafe name.
bool FReadTexmanManifestTexture(CInStream &stream, STexmanManifestTexture *ptex);
// One mesh description as a manifest stores it; false on a short read, LOD
// counts past the bytes left, more than 16 buffers or 8 steps, step ends not
// increasing or past the data, LOD or buffer offsets past the data.
bool FReadTexmanMeshDesc(CInStream &stream, STexmanMeshDesc *pdesc);
// The rest of a mesh description after the header of a mesh data file.
bool FReadTexmanMeshBundleDesc(CInStream &stream, STexmanMeshDesc *pdesc);
// A manifest's header, string list and counts; false on a bad header or
// counts the bytes left cannot hold.
bool FReadTexmanManifestHead(CInStream &stream, int32_t *pcTex, int32_t *pcMesh);
// A whole manifest held in memory; false when anything is damaged (tails out
// of order or past the file included).
bool FReadTexmanManifest(const uint8_t *pb, uint64_t cb, STexmanManifest *pman);
// A name that stays inside its folder: no "..", no leading separator, no
// drive, at most 255 characters.
bool FTexmanNameSafe(const char *pszName);
