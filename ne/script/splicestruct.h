#pragma once

#include <cstdint>

// One field of a script structure type: its name hash and script type code.
struct SSpliceFieldDesc
{
    uint64_t hashName;
    int32_t type;
};

// The layout descriptor of a script structure type.
struct SSpliceStructDesc
{
    uint64_t hashType; // HashName of the type's name
    int32_t cField;
    const SSpliceFieldDesc *afield;
};

// The registered structure types; registration happens before scripts run, lookups on the
// main thread. The descriptor must outlive the registry.
bool FRegisterSpliceStruct(const SSpliceStructDesc *pdesc);
void UnregisterSpliceStruct(const SSpliceStructDesc *pdesc);
// The descriptor of the type, or null when no such type is registered.
const SSpliceStructDesc *PSpliceStructDescFromHash(uint64_t hashType);

struct SLayout
{
    // The byte offset of the field in a structure value: each field aligned to its type's
    // alignment after the fields before it; -1 when the type has no such field.
    static int GetFieldOffset(const SSpliceStructDesc *pdesc, uint64_t hashField);
};

// A script value list; a list of structures holds references to the structure values.
struct CSpliceList
{
    void **apv;
    uint16_t c;
};
