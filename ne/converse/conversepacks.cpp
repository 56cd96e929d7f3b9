#include "ne/converse/conversepacks.h"

#include "ne/file/texman.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

bool g_fContentTracking = false;

namespace {

constexpr uint8_t kgroupNone = 255;

std::unordered_map<uint64_t, uint8_t> s_mpGroupOfFile;
std::vector<uint8_t> s_afInstalled; // per group; groups past the end are installed

} // namespace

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
