#pragma once

#include "tools/xpps/xppswriter.h"

#include <cstdint>
#include <string>

// The sample world: a small installation of packs that runs the pack system end to end.
namespace sampleworld {

// The layout of a sample data pack's first section (offsets of the pack's offset space).
constexpr uint32_t kibObj0 = 128;
constexpr uint32_t kibObj1 = 256;
constexpr uint32_t kibIndexTable = 384;
constexpr uint32_t kibCidPlace = 408;
constexpr uint32_t kibNamedEntry = 416;
constexpr uint32_t kibSpawnRecord = 448;
constexpr uint32_t kibSpawnFixup = 480;
constexpr uint32_t kibSpawnPointer = 496;
constexpr uint32_t kibCode = 512; // script code, when the pack has some
constexpr uint32_t kibLinkSection = 0x10000;

// A pack of two objects of class cidObject in one group, an index table, a named entry that
// a spawn-set record names (strSetName; empty: the record is not the pack's), and a link section binding the
// object table and the record. With strCode, that script code is assembled at kibCode and linked.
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

// Writes "gapack_world.tbarc" (a container of LZ4 chunks holding "world.packman" and the
// packs) into the folder. False with a message.
bool FWriteSampleWorld(const std::string &strFolder, std::string *pstrError);

} // namespace sampleworld
