#pragma once

#include "ne/core/ary.h"
#include "ne/reflect/loadable.h"

#include <cstdint>

struct STextArgList;
struct STimedTextList;

// The id of no text; never looked up.
constexpr uint64_t kTextIdNone = ~0ull;

// One text of a block: its id and its NUL-terminated UTF-8 text.
struct STextEntry
{
    uint64_t m_id;
    const char *m_psz;
};
static_assert(sizeof(STextEntry) == 16);

// A text block of a loaded pack (engine class 702). Its three tables are each
// sorted by text id compared as signed 64-bit integers. The pack loader
// creates and fills it; the text code only reads it.
struct STbdbData : SLoadable
{
    const STextEntry *m_atext = nullptr;
    int32_t m_ctext = 0;
    const STextArgList *m_aarglist = nullptr;
    int32_t m_carglist = 0;
    const STimedTextList *m_atimed = nullptr;
    int32_t m_ctimed = 0;
    void *m_apvReserved[3] = {}; // the pack loader's

    // Class callbacks the pack loader calls for every instance: after loading
    // the block is registered last, before unloading it leaves the list and
    // the others keep their order. Null and unknown blocks are ignored.
    static void OnLoad(STbdbData *ptbdb);
    static void OnUnload(STbdbData *ptbdb);
};
// The base takes 24 bytes, each table reference 16.
static_assert(sizeof(SLoadable) == 24 && sizeof(STbdbData) == 96);

// The registered blocks in load order. Main thread only, no lock.
extern CPtrArray<STbdbData> g_apTbdbData;

// -1, 0 or 1 by signed 64-bit order.
int CompareTextId(uint64_t idA, uint64_t idB);

// The text entry of the id in the first block that holds it (an earlier block
// shadows later ones); null for none and for kTextIdNone.
const STextEntry *PFindTextEntry(uint64_t id);
