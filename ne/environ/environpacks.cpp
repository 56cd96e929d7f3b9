#include "ne/environ/environpacks.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

int32_t g_nEnvironBusy = 0;

namespace {

std::unordered_map<uint64_t, int32_t> s_mpPack; // main thread
std::vector<uint8_t> s_abReady;

} // namespace

int32_t EnvironPackIndex(uint64_t hashPack)
{
    const auto it = s_mpPack.find(hashPack);
    return it == s_mpPack.end() ? -1 : it->second;
}

void SetEnvironPackIndex(uint64_t hashPack, int32_t index)
{
    s_mpPack[hashPack] = index;
}

void ClearEnvironPacks()
{
    s_mpPack.clear();
    s_abReady.clear();
}

bool FEnvironPackReady(int32_t index)
{
    return index >= 0 && size_t(index) < s_abReady.size() && s_abReady[size_t(index)] != 0;
}

void SetEnvironPackReady(int32_t index, bool fReady)
{
    if (index < 0 || index > 0xffff)
        return;
    if (size_t(index) >= s_abReady.size())
        s_abReady.resize(size_t(index) + 1, 0);
    s_abReady[size_t(index)] = fReady ? 1 : 0;
}
