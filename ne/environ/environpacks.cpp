#include "ne/environ/environpacks.h"

#include "ne/file/packindexmap.h"

#include <cstddef>
#include <vector>

int32_t g_nEnvironBusy = 0;

namespace {

CPackIndexMap s_mappack;
std::vector<uint8_t> s_abReady;

} // namespace

int32_t EnvironPackIndex(uint64_t hashPack)
{
    return s_mappack.Find(hashPack);
}

void SetEnvironPackIndex(uint64_t hashPack, int32_t index)
{
    s_mappack.Set(hashPack, index);
}

void ClearEnvironPacks()
{
    s_mappack.Clear();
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
