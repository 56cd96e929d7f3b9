#pragma once

#include <cstdint>

// Reflection of the engine's enumerated types: every value converts between
// its number, its name and the name hash of its full name "TAG_Value". Pure
// functions over constant tables; any thread. Strings returned are static.

// The descriptor the script runtime reads of a type.
struct SEnumDesc
{
    const char *pszTag;
    bool fFlags;
};

constexpr int32_t kcEnumDesc = 711;

struct SNameHashEntry;

// The hash table of a type that answers name hashes directly: its entries
// (every value's full name and the type's aliases) grouped by bucket, the
// bucket of a hash h being (low 32 bits of h XOR h >> 32) mod cBucket.
struct SEnumHashBuckets
{
    int32_t cBucket;              // a prime
    const int32_t *aiFirst;       // cBucket + 1 ascending entry indices
    const SNameHashEntry *aentry; // aiFirst[cBucket] of them
};

// Null outside 0..710.
const SEnumDesc *PEnumDesc(int32_t type);

// The name of a value. Null for a type outside 0..710 and for a type without
// names; plain types answer "Nil" for -1; a flag value answers the name of
// exactly that value, else "<unknown value>", as does a plain value outside
// its type or without a name of its own.
const char *PszFromEnumValue(int32_t type, int32_t value);
// The tag of a type; "Nil" for -1 and for any type outside the table.
const char *PszFromTypeTag(int32_t type);
// The type of a tag, ignoring case; a null, empty or "Nil" name gives -1.
// False, *ptype untouched, for an unknown tag.
bool FTypeIdFromTag(const char *pszName, int32_t *ptype);
// The value of a bare value name of one of the parsable plain types,
// ignoring case; a null, empty or "Nil" name gives -1. False, *pvalue
// untouched, for another type or an unknown name.
bool FNameToEnumValue(const char *pszName, int32_t type, int32_t *pvalue);
// The value of a value name of any plain or flag type, ignoring case (a flag type answers
// the flag's value). False, *pvalue untouched, for "Nil", an unknown name or a type without
// names. Condition expressions read their enum literals with it.
bool FEnumValueFromNameAnyType(const char *pszName, int32_t type, int32_t *pvalue);
// The bit of a plain value in a mask: 0 for -1, else 1 << (value mod 32).
uint32_t BitFromEnumValue(int32_t value);
// The text ids of a type's values, HashName("e_TAG_Value") for value i at
// index i (all ones for a value without a name); count 0 and null for a type
// without text ids.
struct SEnumTextIds
{
    int64_t c;
    const uint64_t *aid;
};
// Null outside 0..710.
const SEnumTextIds *PEnumTextIds(int32_t type);
// The text id of a value; all ones for -1, for a value outside the type, for
// a type without text ids and for a value without a name.
uint64_t EnumHashFromValue(int32_t type, int32_t value);

// The hash table of a type; null for a type without one.
const SEnumHashBuckets *PEnumHashBuckets(int32_t type);
// The hash-table operations of one type: the value of a name hash, from its
// one bucket (all ones gives -1; false, *pvalue untouched, when the table
// lacks the hash or the type has no table) and the name hash of a value
// (all ones for -1, for a value outside the type and for a type without a
// table).
bool FEnumValueFromHash(int32_t type, uint64_t hash, int32_t *pvalue);
uint64_t EnumValueHash(int32_t type, int32_t value);

// The per-enum forms: PszFrom<Tag>(value), F<Tag>FromName(name, pvalue),
// F<Tag>FromHash(hash, pvalue) and HashFrom<Tag>(value).
#define ENUM_TEXT_IDS(type, Tag)
#define ENUM_PARSABLE(type, Tag)
#define ENUM_HASHED(type, Tag, Cap, cBucket, cEntry)                                                         \
    bool F##Cap##FromHash(uint64_t hash, int32_t *pvalue);                                                   \
    uint64_t HashFrom##Cap(int32_t value);
#define ENUM_PSZ_FROM(type, Tag, Cap) const char *PszFrom##Cap(int32_t value);
#define ENUM_FROM_NAME(type, Tag, Cap) bool F##Cap##FromName(const char *pszName, int32_t *pvalue);
#include "ne/reflect/data/enumlists.inc"
#undef ENUM_TEXT_IDS
#undef ENUM_PARSABLE
#undef ENUM_HASHED
#undef ENUM_PSZ_FROM
#undef ENUM_FROM_NAME
