#pragma once

#include "ne/core/ary.h"
#include "ne/reflect/loadable.h"

#include <cstdint>

struct STechniqueRef;

constexpr int32_t kcidCsFile = 706;

// A compute program (data class 706): one compute shader that passes dispatch through a
// technique reference. Stored in a pack and linked in place. Main thread.
struct SCsFile : SLoadable
{
    uint64_t m_hashName = ~0ull;     // -1 until loaded data sets it
    STechniqueRef *m_pref = nullptr; // the references bound to it, chained
    int32_t m_acThread[3] = {};      // thread-group size x, y, z
    int32_t m_acSlot[4] = {};        // slot counts; all 0 when it binds only constants
    const void *m_pvBytecode = nullptr;
    uint32_t m_cbBytecode = 0;

    // The link and unlink callbacks of class 706.
    static void OnCsFileLinked(SLoadable *pload);
    static void OnCsFileUnlinked(SLoadable *pload);
};

// The linked programs that technique references search by name hash, in link order but for
// unlinks, whose place the last program takes.
extern CAry<SCsFile *> g_arycsfile;
