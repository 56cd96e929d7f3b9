#pragma once

#include <cstdint>
#include <unordered_map>

// A table owner's record of where each of its packs was bound: the pack's name hash to its
// index in the owner's table, -1 for a pack not bound. Main thread.
class CPackIndexMap
{
public:
    int32_t Find(uint64_t hashPack) const
    {
        const auto it = m_mp.find(hashPack);
        return it == m_mp.end() ? -1 : it->second;
    }
    void Set(uint64_t hashPack, int32_t index) { m_mp[hashPack] = index; }
    void Clear() { m_mp.clear(); }

private:
    std::unordered_map<uint64_t, int32_t> m_mp;
};
