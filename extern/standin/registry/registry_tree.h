#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The registry stand-in's tree in memory and its text form in the store file. Plain data and
// pure functions; the store's lock guards every tree.
namespace reg {

struct SValue
{
    std::string name;
    uint32_t type;
    std::string data; // the exact bytes written
};

char LowerChar(char ch);
bool FEqualNoCase(const std::string &a, const std::string &b);

// The values of a key by name, ASCII case ignored: an open-addressing table of positions in
// the key's value list, so that loading a large store stays linear.
class CNameIndex
{
public:
    // The position of the value with this name, or -1.
    int64_t IFind(const std::vector<SValue> &values, const std::string &name) const
    {
        if (m_aslot.empty())
            return -1;
        const uint32_t hash = Hash(name);
        for (size_t islot = hash & Mask();; islot = (islot + 1) & Mask()) {
            const SSlot &slot = m_aslot[islot];
            if (slot.iValuePlusOne == 0)
                return -1;
            if (slot.hash == hash && FEqualNoCase(values[slot.iValuePlusOne - 1].name, name))
                return int64_t(slot.iValuePlusOne - 1);
        }
    }

    // Adds values[iValue], whose name is not in the index yet.
    void Add(const std::vector<SValue> &values, size_t iValue)
    {
        if (2 * (m_c + 1) > m_aslot.size())
            Grow();
        Place(Hash(values[iValue].name), iValue);
    }

    // Indexes the first cValue values again, as after the last one was taken away.
    void Reset(const std::vector<SValue> &values, size_t cValue) { Rebuild(values, cValue, m_aslot.size()); }

private:
    struct SSlot
    {
        uint32_t hash;
        uint32_t iValuePlusOne; // 0: empty
    };
    static constexpr size_t kcSlotMin = 16;

    size_t Mask() const { return m_aslot.size() - 1; }

    static uint32_t Hash(const std::string &name)
    {
        uint32_t hash = 2166136261u; // FNV-1a over the lower-cased bytes
        for (char ch : name)
            hash = (hash ^ uint8_t(LowerChar(ch))) * 16777619u;
        return hash;
    }

    void Place(uint32_t hash, size_t iValue)
    {
        size_t islot = hash & Mask();
        while (m_aslot[islot].iValuePlusOne != 0)
            islot = (islot + 1) & Mask();
        m_aslot[islot] = SSlot{hash, uint32_t(iValue + 1)};
        ++m_c;
    }

    // Twice the slots, placed from the kept hashes without touching the names.
    void Grow()
    {
        std::vector<SSlot> aslotOld = std::move(m_aslot);
        m_aslot.assign(std::max<size_t>(kcSlotMin, 2 * aslotOld.size()), SSlot{0, 0});
        m_c = 0;
        for (const SSlot &slot : aslotOld)
            if (slot.iValuePlusOne != 0)
                Place(slot.hash, slot.iValuePlusOne - 1);
    }

    void Rebuild(const std::vector<SValue> &values, size_t cValue, size_t cSlot)
    {
        m_aslot.assign(cSlot, SSlot{0, 0});
        m_c = 0;
        for (size_t i = 0; i < cValue; ++i)
            Place(Hash(values[i].name), i);
    }

    std::vector<SSlot> m_aslot; // a power of two in size, at most half full
    size_t m_c = 0;
};

struct SKey
{
    std::string path;
    std::vector<SValue> values; // in the order they were first written
    CNameIndex index;
};

using KeyMap = std::map<std::string, SKey>; // by lower-cased path; the root "" always exists

std::string Lower(std::string s);
// The key path below root, empty components dropped.
std::string JoinPath(const std::string &root, const char *pszSub);
SValue *PValue(SKey &key, const std::string &name);
// Reads a value out as QueryValue does: its type, its bytes when *pcbData has room (kMoreData
// otherwise) and its size.
uint32_t CopyValueOut(const SValue &value, uint32_t *pType, void *pvData, uint32_t *pcbData);
// Adds a value whose name the key does not hold yet; false when it does.
bool FAppendNewValue(SKey *pkey, SValue value);

// The store file's text for the tree.
std::string TextOfKeys(const KeyMap &keys);
// Parses a whole store file into *pKeys (which holds the root key); on failure *piLine and
// *ppszWhy tell where and why.
bool FParseStore(const std::string &text, KeyMap *pKeys, int *piLine, const char **ppszWhy);

} // namespace reg
