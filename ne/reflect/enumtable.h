#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The constant tables of the reflected enums, for the reflection code and its
// tests. Read-only; any thread.

constexpr int kcEnumType = 711; // type ids 0..710

enum EnumKind : uint8_t
{
    kEnumPlain, // values 0..count-1, value i named by entry i
    kEnumFlags, // named values
    kEnumIds,   // values 0..2147483647 without names
    kEnumEmpty, // no values
};

struct SEnumType
{
    const char *pszTag;
    EnumKind kind;
    int32_t cValue; // plain: the value count; flags: the named values
    int32_t iFirst; // first entry in the value-name or flag table
    int32_t cRow;   // flags: the named values that are known
};

struct SEnumFlagName
{
    int32_t value;
    const char *psz; // null when the name is not given
};

// A further name of an enum value, besides its full name "TAG_Value".
struct SNameAlias
{
    int32_t type;
    const char *pszFullName;
    int32_t value;
};

// Null outside 0..710.
const SEnumType *PEnumType(int32_t type);
// The name of a plain value; null for a value outside the type or unnamed.
const char *PszPlainValueName(const SEnumType *ptype, int32_t value);
// The known named values of a flag type, cRow of them.
const SEnumFlagName *PEnumFlags(const SEnumType *ptype);
// The aliases of every type, *pcAlias of them.
const SNameAlias *PNameAliases(int32_t *pcAlias);
// HashName of prefix + tag + "_" + name: a value's full name ("") or its text
// id ("e_").
uint64_t HashFullName(const char *pszPrefix, const char *pszTag, const char *pszName);

// A table of one id per value of each of some plain types, read by index: the
// ids laid out type after type, and per type a {count, ids} record (count 0
// and null for a type that is not listed).
template <class TRec, class TId> struct SEnumIdTable
{
    std::vector<TId> vecid;
    TRec arec[kcEnumType] = {};
};

// Fills the table for the listed types (each once): a named value gets
// fnId(tag, name), an unnamed one idNone.
template <class TRec, class TId, class F>
void BuildEnumIdTable(const std::vector<int32_t> &vectype, TId idNone, F &&fnId,
                      SEnumIdTable<TRec, TId> *ptable)
{
    size_t cid = 0;
    for (int32_t type : vectype)
        cid += size_t(PEnumType(type)->cValue);
    ptable->vecid.resize(cid);
    size_t iid = 0;
    for (int32_t type : vectype) {
        const SEnumType *ptype = PEnumType(type);
        ptable->arec[type] = {ptype->cValue, ptable->vecid.data() + iid};
        for (int32_t value = 0; value < ptype->cValue; ++value) {
            const char *psz = PszPlainValueName(ptype, value);
            ptable->vecid[iid++] = psz ? fnId(ptype->pszTag, psz) : idNone;
        }
    }
}
