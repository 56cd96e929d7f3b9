#pragma once

#include "tools/xpps/xppswriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The sample world: a small installation of packs that runs the pack system end to end.
namespace sampleworld {

// The layout of a sample data pack's first section (offsets of the pack's offset space).
constexpr uint32_t kibObj0 = 128;
constexpr uint32_t kibObj1 = 256;
constexpr uint32_t kibIndexTable = 384;
constexpr uint32_t kibCidPlace = 408;
constexpr uint32_t kibNamedEntry = 416; // the spawn-set definition the named entry begins
constexpr uint32_t kibSpawnRecord = 512;
constexpr uint32_t kibSpawnFixup = 544;
constexpr uint32_t kibSpawnPointer = 560;
constexpr uint32_t kibNodeRecord = 576;    // the set's one proxy-file node
constexpr uint32_t kibObjectRecords = 608; // its two objects, the two objects of the table
constexpr uint32_t kibNodeSlot = 736;      // the reference to the node's data
constexpr uint32_t kibNodeData = 752;
constexpr uint32_t kibCode = 832; // script code, when the pack has some
constexpr uint32_t kibLinkSection = 0x10000;

// A pack of two objects of class cidObject in one group, an index table, a named entry (a spawn
// set of one node placing the two objects) that a spawn-set record names (strSetName; empty: the record is
// not the pack's), and a link section binding the object table and the record. With strCode, that script code
// is assembled at kibCode and linked.
SXppsPack DataPack(int16_t kind, const std::string &strSetName, int32_t cidObject,
                   const std::string &strCode = "");

// The packs of the sample world, in load order: name and kind.
struct SSamplePack
{
    const char *pszName;
    int16_t kind;
};
extern const SSamplePack g_asamplepack[5];
// The pack whose spawn set spawns and whose code calls a native.
constexpr int kiSamplePackSpawning = 3;
// The code's result when it runs: the native's answer.
constexpr int32_t knSampleCodeResult = 5;

// The streamed content of the spawning pack: its texture and mesh manifest, and the data files
// of its textures (below "bitmaps") and mesh (below "meshes").
constexpr int kcSampleTexture = 3;
constexpr uint64_t kkeySampleTextureFirst = 0x7e570000; // keys follow one another
constexpr uint16_t kcxSampleTexture = 512;              // square, RGBA8, a full chain
constexpr uint8_t kcSampleTextureLevel = 10;
constexpr uint32_t kcbSampleMesh = 200000;
// The mip data of sample texture i, largest level first.
std::vector<uint8_t> SampleTextureMips(int iTexture);
// Name and bytes of each streamed file, manifest first.
std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleStreamedFiles();

// Writes "gapack_world.tbarc" (a container of LZ4 chunks holding "world.packman" and the
// packs) into the folder. False with a message.
bool FWriteSampleWorld(const std::string &strFolder, std::string *pstrError);

} // namespace sampleworld
