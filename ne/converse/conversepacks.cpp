#include "ne/converse/conversepacks.h"

#include "ne/core/bitset.h"
#include "ne/file/packindexmap.h"
#include "ne/file/texman.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

bool g_fContentTracking = false;

namespace {

constexpr int32_t kstateSpawned = 6;
constexpr uint8_t kgroupNone = 255;

CPackIndexMap s_mappack;
CBitSet s_agrfSpawned;
std::unordered_map<uint64_t, uint8_t> s_mpGroupOfFile;
std::vector<uint8_t> s_afInstalled; // per group; groups past the end are installed

} // namespace

int32_t ConversePackIndex(uint64_t hashPack)
{
    return s_mappack.Find(hashPack);
}

void SetConversePackIndex(uint64_t hashPack, int32_t index)
{
    s_mappack.Set(hashPack, index);
}

void ClearConversePacks()
{
    s_mappack.Clear();
}

void ConversePackStateChanged(int32_t index, int32_t stateOld, int32_t stateNew)
{
    (void)stateOld;
    if (index < 0 || index > 0xffff)
        return;
    if (index >= s_agrfSpawned.CBit())
        s_agrfSpawned.Resize(index + 1);
    if (stateNew == kstateSpawned)
        s_agrfSpawned.SetBit(index);
    else
        s_agrfSpawned.ClearBit(index);
}

bool FConversePackSpawned(int32_t index)
{
    return index >= 0 && index < s_agrfSpawned.CBit() && s_agrfSpawned.FIsSet(index);
}

void ClearConversePackMask()
{
    s_agrfSpawned.ClearRange(0, s_agrfSpawned.CBit());
}

uint8_t ContentGroupOfFile(uint64_t hashName)
{
    const auto it = s_mpGroupOfFile.find(hashName);
    return it == s_mpGroupOfFile.end() ? kgroupNone : it->second;
}

bool FContentGroupAvailable(uint8_t group)
{
    return group == kgroupNone || group >= s_afInstalled.size() || s_afInstalled[group] != 0;
}

void SetContentGroupOfFile(uint64_t hashName, uint8_t group)
{
    s_mpGroupOfFile[hashName] = group;
}

void SetContentGroupInstalled(uint8_t group, bool fInstalled)
{
    if (group == kgroupNone)
        return;
    if (group >= s_afInstalled.size())
        s_afInstalled.resize(size_t(group) + 1, 1);
    const bool fArrived = fInstalled && !s_afInstalled[group];
    s_afInstalled[group] = fInstalled ? 1 : 0;
    // Textures and meshes that failed while their group was missing are tried again.
    if (fArrived)
        g_texman.ClearFailedMarks();
}
