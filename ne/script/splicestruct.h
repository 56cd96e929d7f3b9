#pragma once

#include "ne/script/splicetype.h"

#include <cstdint>

// A struct value has at most this many fields; longer layouts are refused.
constexpr int kcSpliceStructFieldMax = 32;

// One field of a struct layout: its name hash (0 where only the scripts know it) and its
// script type code.
struct SSpliceFieldDesc
{
    uint64_t hashName;
    int32_t type;
};

// The kind view of a layout: the value kind of each field, in order.
struct SSpliceStructKinds
{
    const vark *akind;
    uint64_t cKind;
};

// A struct layout the engine knows: constant, living for the whole process.
struct SSpliceStructDesc
{
    uint64_t hashType; // HashName of the struct type's name; the layout's name view
    const SSpliceFieldDesc *afield;
    uint64_t cField;
    SSpliceStructKinds kinds; // one kind per field
};

// A constant struct in compiled data: the layout's two views and the packed field block.
struct SSpliceConstStruct
{
    const uint64_t *phashType;
    const SSpliceStructKinds *pkinds;
    const void *pvData;
};

// The known layout of a struct type, or null for a hash no layout has.
const SSpliceStructDesc *PSpliceStructDescFromHash(uint64_t hashType);
// Every known layout, *pc of them.
const SSpliceStructDesc *PSpliceStructDescs(int *pc);

// The size of a packed field block: each field at the next multiple of its kind's
// alignment, taking its kind's size; the end rounded up to the largest alignment. -1 for
// more than kcSpliceStructFieldMax fields.
int StructLayoutSize(const vark *akind, int cKind);

struct SLayout
{
    // The byte offset of the field in a struct value of the layout; -1 for a null layout
    // and when no field has the name.
    static int GetFieldOffset(const SSpliceStructDesc *pdesc, uint64_t hashField);
};

// A counted struct value: a header over a packed block of fields of value kinds. An owned
// struct holds one reference for each field of a reference kind; a constant or borrowed
// one reads data that outlives it. Records come from the "CSpliceStruct" slot heap, owned
// blocks from the binned heaps. Main thread; no lock.
class CSpliceStruct
{
public:
    enum : uint8_t
    {
        kModeConstant, // over data that outlives the struct; copied on the first write
        kModeOwned,
        kModeBorrowed, // over a caller's block, written in place
    };

    // A new owned struct (count 0) of the layout, each field copied from its pointer
    // (references taken); null for a null layout, one over kcSpliceStructFieldMax fields
    // or when no record or block can be had.
    static CSpliceStruct *PNew(const SSpliceStructDesc *pdesc, const void *const *apvField);
    // A struct (count 0) over a packed block: owned copies it (references taken),
    // borrowed points at it, constant points at it unless a field must be materialised,
    // in which case the copy is owned and its fields materialised.
    static CSpliceStruct *CSpliceStructFrom(const SSpliceStructKinds *pkinds, const void *pvData,
                                            uint8_t mode);
    // An owned copy (count 0).
    static CSpliceStruct *CSpliceStructCopy(const CSpliceStruct *pstruct);

    void Retain() { ++refcount; }
    // At 0 an owned struct releases its reference fields and its block; the record goes
    // back to its heap.
    void Release();
    // One reference for each field of a reference kind, after a raw copy of the block.
    void RetainFields();
    // Assigns the field at byte offset ib from the value at pvValue of the kind: a constant
    // struct becomes owned first, a borrowed one is written in place.
    void SetField(int ib, const void *pvValue, vark vk);

    // The byte offset of each field, in order (fieldCount of them).
    void GetFieldOffsets(int aib[kcSpliceStructFieldMax]) const;

    void *data; // the packed fields; the free-list link while the record is free
    vark fieldKinds[kcSpliceStructFieldMax];
    uint8_t fieldCount;
    uint8_t mode;
    uint16_t refcount;
    uint32_t size; // bytes of the block

private:
    // A record with the kinds set and no block; null when refused.
    static CSpliceStruct *PNewRecord(const vark *akind, uint64_t cKind, uint8_t mode);
    // Makes the struct owned over a copy of the block (no references taken); false when no
    // block can be had.
    bool FCopyBlock(const void *pvData);
    // Calls pfn on every field of a reference kind.
    void ForEachRefField(void (*pfn)(void *pslot, vark vk));
};

static_assert(sizeof(CSpliceStruct) == 48);
