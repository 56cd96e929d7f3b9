#pragma once

#include <cstdint>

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
