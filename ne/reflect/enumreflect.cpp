#include "ne/reflect/enumreflect.h"

#include "ne/core/hashname.h"
#include "ne/core/str.h"
#include "ne/reflect/enumtable.h"
#include "ne/reflect/nametable.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char *kpszNil = "Nil";
constexpr const char *kpszUnknownValue = "<unknown value>";
constexpr uint64_t kHashNone = ~0ull;
constexpr int32_t kvalueNil = -1;

const SEnumDesc s_aenumdesc[kcEnumDesc] = {
#define ENUM_TYPE(type, Tag, Kind, c) {#Tag, QM_ENUM_FLAGS_##Kind},
#define QM_ENUM_FLAGS_PLAIN false
#define QM_ENUM_FLAGS_FLAGS true
#define QM_ENUM_FLAGS_IDS false
#define QM_ENUM_FLAGS_EMPTY false
#include "ne/reflect/data/enumtypes.inc"
#undef ENUM_TYPE
};

#define ENUM_TEXT_IDS(type, Tag)
#define ENUM_PARSABLE(type, Tag)
#define ENUM_HASHED(type, Tag, Cap, cBucket, cEntry)
#define ENUM_PSZ_FROM(type, Tag, Cap)
#define ENUM_FROM_NAME(type, Tag, Cap)

constexpr int32_t s_atypeParsable[] = {
#undef ENUM_PARSABLE
#define ENUM_PARSABLE(type, Tag) type,
#include "ne/reflect/data/enumlists.inc"
#undef ENUM_PARSABLE
#define ENUM_PARSABLE(type, Tag)
};

constexpr int32_t s_atypeTextIds[] = {
#undef ENUM_TEXT_IDS
#define ENUM_TEXT_IDS(type, Tag) type,
#include "ne/reflect/data/enumlists.inc"
#undef ENUM_TEXT_IDS
#define ENUM_TEXT_IDS(type, Tag)
};

struct SHashedType
{
    int32_t type;
    int32_t cBucket;
};

constexpr SHashedType s_ahashed[] = {
#undef ENUM_HASHED
#define ENUM_HASHED(type, Tag, Cap, cBucket, cEntry) {type, cBucket},
#include "ne/reflect/data/enumlists.inc"
#undef ENUM_HASHED
#define ENUM_HASHED(type, Tag, Cap, cBucket, cEntry)
};

constexpr int kcHashedType = int(std::size(s_ahashed));

// The tables of one hashed type: its buckets and the name hash of each value.
struct SHashedTables
{
    SEnumHashBuckets buckets;
    std::vector<int32_t> veciFirst;
    std::vector<SNameHashEntry> vecentry;
    std::vector<uint64_t> vechashValue;
};

uint32_t IBucketOfHash(uint64_t hash, int32_t cBucket)
{
    uint32_t fold = static_cast<uint32_t>(hash) ^ static_cast<uint32_t>(hash >> 32);
    return fold % static_cast<uint32_t>(cBucket);
}

void BuildHashedTables(const SHashedType &hashed, SHashedTables *ptables)
{
    const SEnumType *ptype = PEnumType(hashed.type);
    std::vector<SNameHashEntry> vecentry;
    ptables->vechashValue.assign(size_t(ptype->cValue), kHashNone);
    for (int32_t value = 0; value < ptype->cValue; ++value) {
        const char *psz = PszPlainValueName(ptype, value);
        if (!psz)
            continue;
        uint64_t hash = HashFullName("", ptype->pszTag, psz);
        ptables->vechashValue[size_t(value)] = hash;
        vecentry.push_back({static_cast<int64_t>(hash), value, 0});
    }
    int32_t cAlias = 0;
    const SNameAlias *aalias = PNameAliases(&cAlias);
    for (int32_t i = 0; i < cAlias; ++i) {
        if (aalias[i].type == hashed.type)
            vecentry.push_back({HashName(aalias[i].pszFullName), aalias[i].value, 0});
    }
    auto ibucket = [&hashed](const SNameHashEntry &entry) {
        return IBucketOfHash(static_cast<uint64_t>(entry.hash), hashed.cBucket);
    };
    std::stable_sort(
        vecentry.begin(), vecentry.end(),
        [&ibucket](const SNameHashEntry &a, const SNameHashEntry &b) { return ibucket(a) < ibucket(b); });
    ptables->veciFirst.assign(size_t(hashed.cBucket) + 1, 0);
    for (const SNameHashEntry &entry : vecentry)
        ++ptables->veciFirst[ibucket(entry) + 1];
    for (int32_t i = 0; i < hashed.cBucket; ++i)
        ptables->veciFirst[size_t(i) + 1] += ptables->veciFirst[size_t(i)];
    ptables->vecentry = std::move(vecentry);
    ptables->buckets = {hashed.cBucket, ptables->veciFirst.data(), ptables->vecentry.data()};
}

// Built once, on first use, from the value names and aliases; constant after.
const SHashedTables *PHashedTables(int32_t type)
{
    static const std::vector<SHashedTables> s_vectables = [] {
        std::vector<SHashedTables> vec(kcHashedType);
        for (int i = 0; i < kcHashedType; ++i)
            BuildHashedTables(s_ahashed[i], &vec[size_t(i)]);
        return vec;
    }();
    for (int i = 0; i < kcHashedType; ++i) {
        if (s_ahashed[i].type == type)
            return &s_vectables[size_t(i)];
    }
    return nullptr;
}

template <size_t c> bool FTypeIn(const int32_t (&atype)[c], int32_t type)
{
    for (int32_t typeListed : atype) {
        if (typeListed == type)
            return true;
    }
    return false;
}

// Null, empty and "Nil" in any case stand for no value.
bool FNilName(const char *pszName)
{
    return !pszName || !*pszName || CompareSzNoCase(pszName, kpszNil) == 0;
}

// The name of a value of a type, flag or plain; null when it has none.
const char *PszValueName(const SEnumType *ptype, int32_t value)
{
    if (ptype->kind == kEnumPlain)
        return PszPlainValueName(ptype, value);
    if (ptype->kind != kEnumFlags)
        return nullptr;
    const SEnumFlagName *aflag = PEnumFlags(ptype);
    for (int32_t i = 0; i < ptype->cRow; ++i) {
        if (aflag[i].value == value)
            return aflag[i].psz;
    }
    return nullptr;
}

// The value of a bare value name of a plain type, ignoring case.
bool FPlainValueFromName(int32_t type, const char *pszName, int32_t *pvalue)
{
    if (FNilName(pszName)) {
        *pvalue = kvalueNil;
        return true;
    }
    const SEnumType *ptype = PEnumType(type);
    for (int32_t value = 0; value < ptype->cValue; ++value) {
        const char *psz = PszPlainValueName(ptype, value);
        if (psz && CompareSzNoCase(pszName, psz) == 0) {
            *pvalue = value;
            return true;
        }
    }
    return false;
}

} // namespace

const SEnumDesc *PEnumDesc(int32_t type)
{
    return type >= 0 && type < kcEnumDesc ? &s_aenumdesc[type] : nullptr;
}

const char *PszFromEnumValue(int32_t type, int32_t value)
{
    const SEnumType *ptype = PEnumType(type);
    if (!ptype || ptype->kind == kEnumIds || ptype->kind == kEnumEmpty)
        return nullptr;
    if (ptype->kind == kEnumPlain && value == kvalueNil)
        return kpszNil;
    const char *psz = PszValueName(ptype, value);
    return psz ? psz : kpszUnknownValue;
}

const char *PszFromTypeTag(int32_t type)
{
    const SEnumType *ptype = PEnumType(type);
    return ptype ? ptype->pszTag : kpszNil;
}

bool FTypeIdFromTag(const char *pszName, int32_t *ptype)
{
    if (FNilName(pszName)) {
        *ptype = -1;
        return true;
    }
    for (int32_t type = 0; type < kcEnumType; ++type) {
        if (CompareSzNoCase(pszName, PEnumType(type)->pszTag) == 0) {
            *ptype = type;
            return true;
        }
    }
    return false;
}

bool FNameToEnumValue(const char *pszName, int32_t type, int32_t *pvalue)
{
    return FTypeIn(s_atypeParsable, type) && FPlainValueFromName(type, pszName, pvalue);
}

bool FEnumValueFromNameAnyType(const char *pszName, int32_t type, int32_t *pvalue)
{
    const SEnumType *ptype = PEnumType(type);
    if (!ptype || FNilName(pszName))
        return false;
    if (ptype->kind == kEnumFlags) {
        const SEnumFlagName *aflag = PEnumFlags(ptype);
        for (int32_t i = 0; i < ptype->cRow; ++i) {
            if (aflag[i].psz && CompareSzNoCase(pszName, aflag[i].psz) == 0) {
                *pvalue = aflag[i].value;
                return true;
            }
        }
        return false;
    }
    if (ptype->kind != kEnumPlain)
        return false;
    return FPlainValueFromName(type, pszName, pvalue);
}

uint32_t BitFromEnumValue(int32_t value)
{
    if (value == kvalueNil)
        return 0;
    return 1u << (static_cast<uint32_t>(value) % 32);
}

const SEnumTextIds *PEnumTextIds(int32_t type)
{
    // Built once from the value names; constant after.
    static const SEnumIdTable<SEnumTextIds, uint64_t> s_table = [] {
        SEnumIdTable<SEnumTextIds, uint64_t> table;
        BuildEnumIdTable(
            std::vector<int32_t>(std::begin(s_atypeTextIds), std::end(s_atypeTextIds)), kHashNone,
            [](const char *pszTag, const char *pszName) { return HashFullName("e_", pszTag, pszName); },
            &table);
        return table;
    }();
    return type >= 0 && type < kcEnumType ? &s_table.arec[type] : nullptr;
}

uint64_t EnumHashFromValue(int32_t type, int32_t value)
{
    const SEnumTextIds *ptextids = PEnumTextIds(type);
    if (!ptextids || value < 0 || value >= ptextids->c)
        return kHashNone;
    return ptextids->aid[value];
}

const SEnumHashBuckets *PEnumHashBuckets(int32_t type)
{
    const SHashedTables *ptables = PHashedTables(type);
    return ptables ? &ptables->buckets : nullptr;
}

bool FEnumValueFromHash(int32_t type, uint64_t hash, int32_t *pvalue)
{
    if (hash == kHashNone) {
        *pvalue = kvalueNil;
        return true;
    }
    const SEnumHashBuckets *pbuckets = PEnumHashBuckets(type);
    if (!pbuckets)
        return false;
    uint32_t ibucket = IBucketOfHash(hash, pbuckets->cBucket);
    for (int32_t i = pbuckets->aiFirst[ibucket]; i < pbuckets->aiFirst[ibucket + 1]; ++i) {
        if (static_cast<uint64_t>(pbuckets->aentry[i].hash) == hash) {
            *pvalue = pbuckets->aentry[i].value;
            return true;
        }
    }
    return false;
}

uint64_t EnumValueHash(int32_t type, int32_t value)
{
    const SHashedTables *ptables = PHashedTables(type);
    if (!ptables || value < 0 || size_t(value) >= ptables->vechashValue.size())
        return kHashNone;
    return ptables->vechashValue[size_t(value)];
}

#undef ENUM_PARSABLE
#undef ENUM_TEXT_IDS
#undef ENUM_HASHED
#undef ENUM_PSZ_FROM
#undef ENUM_FROM_NAME
#define ENUM_TEXT_IDS(type, Tag)
#define ENUM_PARSABLE(type, Tag)
#define ENUM_HASHED(type, Tag, Cap, cBucket, cEntry)                                                         \
    bool F##Cap##FromHash(uint64_t hash, int32_t *pvalue)                                                    \
    {                                                                                                        \
        return FEnumValueFromHash(type, hash, pvalue);                                                       \
    }                                                                                                        \
    uint64_t HashFrom##Cap(int32_t value)                                                                    \
    {                                                                                                        \
        return EnumValueHash(type, value);                                                                   \
    }
#define ENUM_PSZ_FROM(type, Tag, Cap)                                                                        \
    const char *PszFrom##Cap(int32_t value)                                                                  \
    {                                                                                                        \
        return PszFromEnumValue(type, value);                                                                \
    }
#define ENUM_FROM_NAME(type, Tag, Cap)                                                                       \
    bool F##Cap##FromName(const char *pszName, int32_t *pvalue)                                              \
    {                                                                                                        \
        return FPlainValueFromName(type, pszName, pvalue);                                                   \
    }
#include "ne/reflect/data/enumlists.inc"
