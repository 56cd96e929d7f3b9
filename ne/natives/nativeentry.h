#pragma once

#include <cstdint>

struct SSpliceSignature;

// The object every global native body takes first (as its `this`). It holds nothing
// and nothing writes it; engine code that calls a body directly passes it too.
class CGlobalNativeCtx
{
};
extern const CGlobalNativeCtx g_globalNativeCtx;

// A native's thunk: the receiver (the object for a member native, the calling thread's
// current environment for a global one, which ignores it), the argument block whose
// first bytes receive the result (null for a void native without parameters) and the
// mask of the parameters the call supplied. It writes the default of every optional
// parameter whose bit is clear, calls one body or engine operation and stores the result.
using PfnNativeThunk = void (*)(void *pvReceiver, void *pvBlock, uint32_t grfSupplied);

// One global native: found by the name hash of its script name.
struct SNativeEntry
{
    uint64_t m_hash;
    PfnNativeThunk m_pfnThunk; // null while the native's body is not built: calls link as unknown
    uint32_t m_reserved;       // 0; nothing reads it
    uint32_t m_typeResult;     // script type code of the result; 0 void
    int64_t m_hashStruct;      // layout of a Struct or list<Struct> result; else -1
    const SSpliceSignature *m_pSignature; // never null
};
static_assert(sizeof(SNativeEntry) == 40);

// The global native table, constant data in no meaningful order; hashes are unique.
extern const SNativeEntry g_aNativeEntry[];
extern const uint32_t g_cNativeEntry;
// The script names, index for index with the table (for log lines).
extern const char *const g_apszNativeName[];

// The first entry with the hash, by a linear scan in table order; null when none.
const SNativeEntry *PNativeEntryFind(uint64_t hash);
