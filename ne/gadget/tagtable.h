#pragma once

#include <cstdint>
#include <vector>

class CDict;

// The global tag table: one counted dictionary per id, made when first asked for and kept for
// the process. Scripts key it by gadget kind and keep the gadgets' preferences in it, as name
// values. Main thread.
class CTagTable
{
public:
    CTagTable() = default;
    CTagTable(const CTagTable &) = delete;
    CTagTable &operator=(const CTagTable &) = delete;
    ~CTagTable();

    // The id's dictionary, made when missing.
    CDict *PDictGet(int32_t id);
    // Stores the name value under the key in the id's dictionary.
    void ValueSet(int32_t id, uint64_t key, uint64_t hashValue);
    // The name value under the key; -1 when the id has no dictionary (none is made), the key is
    // missing or its value is not a name.
    uint64_t ValueGet(int32_t id, uint64_t key) const;

private:
    struct SEntry
    {
        int32_t m_id;
        CDict *m_pdict; // counted
    };
    std::vector<SEntry> m_aryentry; // in the order the ids were first asked for
};

extern CTagTable g_tagTable;
