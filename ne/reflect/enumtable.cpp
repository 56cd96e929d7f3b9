#include "ne/reflect/enumtable.h"

#include "ne/core/hashname.h"

#include <string>

#define QM_UNNAMED nullptr

namespace {

struct STypeRow
{
    const char *pszTag;
    EnumKind kind;
    int32_t c;
};

constexpr STypeRow s_atyperow[kcEnumType] = {
#define ENUM_TYPE(type, Tag, Kind, c) {#Tag, kEnum##Kind, c},
#define kEnumPLAIN kEnumPlain
#define kEnumFLAGS kEnumFlags
#define kEnumIDS kEnumIds
#define kEnumEMPTY kEnumEmpty
#include "ne/reflect/data/enumtypes.inc"
#undef ENUM_TYPE
};

struct SValueRow
{
    int32_t type;
    int32_t value;
    const char *psz;
};

constexpr SValueRow s_avaluerow[] = {
#define ENUM_VALUE(type, value, psz) {type, value, psz},
#include "ne/reflect/data/enumvalues.inc"
#undef ENUM_VALUE
};

constexpr SValueRow s_aflagrow[] = {
#define ENUM_FLAG(type, value, psz) {type, value, psz},
#include "ne/reflect/data/enumflags.inc"
#undef ENUM_FLAG
};

constexpr int32_t CPlainValues()
{
    int32_t c = 0;
    for (const STypeRow &row : s_atyperow)
        c += row.kind == kEnumPlain ? row.c : 0;
    return c;
}

constexpr int32_t kcPlainValue = CPlainValues();
constexpr int32_t kcFlagRow = sizeof(s_aflagrow) / sizeof(s_aflagrow[0]);

struct STables
{
    SEnumType atype[kcEnumType];
    const char *apszValue[kcPlainValue];
    SEnumFlagName aflag[kcFlagRow];
};

// Lays the rows out type after type, once, at compile time.
constexpr STables BuildTables()
{
    STables tables{};
    int32_t iValue = 0;
    int32_t iFlag = 0;
    for (int32_t type = 0; type < kcEnumType; ++type) {
        const STypeRow &row = s_atyperow[type];
        SEnumType &t = tables.atype[type];
        t = {row.pszTag, row.kind, row.c, 0, 0};
        if (row.kind == kEnumPlain) {
            t.iFirst = iValue;
            iValue += row.c;
        }
    }
    // The flag rows come type after type.
    for (const SValueRow &flag : s_aflagrow) {
        SEnumType &t = tables.atype[flag.type];
        if (t.cRow++ == 0)
            t.iFirst = iFlag;
        tables.aflag[iFlag++] = {flag.value, flag.psz};
    }
    for (const SValueRow &value : s_avaluerow)
        tables.apszValue[tables.atype[value.type].iFirst + value.value] = value.psz;
    return tables;
}

constexpr STables s_tables = BuildTables();

constexpr SNameAlias s_aalias[] = {
#define NAME_ALIAS(type, pszFullName, value) {type, pszFullName, value},
#include "ne/reflect/data/namealiases.inc"
#undef NAME_ALIAS
};

} // namespace

const SEnumType *PEnumType(int32_t type)
{
    return type >= 0 && type < kcEnumType ? &s_tables.atype[type] : nullptr;
}

const char *PszPlainValueName(const SEnumType *ptype, int32_t value)
{
    if (ptype->kind != kEnumPlain || value < 0 || value >= ptype->cValue)
        return nullptr;
    return s_tables.apszValue[ptype->iFirst + value];
}

const SEnumFlagName *PEnumFlags(const SEnumType *ptype)
{
    return &s_tables.aflag[ptype->iFirst];
}

const SNameAlias *PNameAliases(int32_t *pcAlias)
{
    *pcAlias = static_cast<int32_t>(sizeof(s_aalias) / sizeof(s_aalias[0]));
    return s_aalias;
}

uint64_t HashFullName(const char *pszPrefix, const char *pszTag, const char *pszName)
{
    std::string str = std::string(pszPrefix) + pszTag + "_" + pszName;
    return static_cast<uint64_t>(HashName(str.c_str()));
}
