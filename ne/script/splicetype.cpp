#include "ne/script/splicetype.h"

#include "ne/reflect/classname.h"
#include "ne/reflect/enumreflect.h"
#include "ne/reflect/enumtable.h"

#include <strings.h>

namespace {

constexpr int32_t kCategoryPrimitive = 0x0000;
constexpr int32_t kCategoryEnum = kSpliceTypeEnumBit;
constexpr int32_t kCategoryClass = kSpliceTypeObjectBit;
constexpr int32_t kCategoryId = kSpliceTypeOid;
constexpr int32_t kListBit = kSpliceTypeListBit;

struct SPrimitive
{
    const char *pszName;
    vark vk;
    int8_t cb;
    int8_t cbAlign; // by code; differs from the kind's for SRgba and void
};

constexpr SPrimitive kaPrimitive[kcSplicePrimitive] = {
    {"void", kVarkVoid, 0, 0},
    {"bool", kVarkBool, 1, 1},
    {"int", kVarkInt, 4, 4},
    {"float", kVarkFloat, 4, 4},
    {"Point", kVarkPoint, 16, 16},
    {"Vector", kVarkVector, 16, 16},
    {"MATRIX", kVarkMatrix, 64, 16},
    {"CID", kVarkCid, 4, 4},
    {"CClq", kVarkClq, 16, 16},
    {"CLm", kVarkLm, 16, 16},
    {"CSmp", kVarkSmp, 16, 16},
    {"CSmpa", kVarkSmpa, 16, 16},
    {"SMapRange", kVarkMapRange, 16, 4},
    {"SRgba", kVarkRgba, 4, 1},
    {"string", kVarkString, 8, 8},
    {"CSysTime", kVarkSysTime, 4, 4},
    {"Proc", kVarkProc, kcbSpliceProc, 8},
    {"NULL", kVarkNull, 8, 8},
    {"Variant", kVarkVariant, kcbSpliceVariant, 8},
    {"Method", kVarkMethod, 0, 0},
    {"COft", kVarkOft, 8, 8},
    {"Struct", kVarkStruct, 8, 8},
    {"Address", kVarkNone, 8, 8},
    {"Interface", kVarkObject, 8, 8},
    {"UserEnum", kVarkInt, 4, 4},
};

constexpr const char *kapszIdKind[kcSpliceIdKind] = {"OID", "TBID", "ANID"};

struct SVarkShape
{
    int8_t cb;
    int8_t cbAlign;
    int8_t cbPacked;
    splicetype typeCanonical;
};

constexpr SVarkShape kaVarkShape[kcVark] = {
    {0, 1, 0, 0},                                // void
    {1, 1, 1, 1},                                // bool
    {4, 4, 4, 2},                                // int
    {4, 4, 4, 3},                                // float
    {16, 16, 12, 4},                             // Point
    {16, 16, 12, 5},                             // Vector
    {64, 16, 64, 6},                             // MATRIX
    {8, 8, 8, kCategoryId | 0},                  // OID
    {8, 8, 8, kCategoryId | 1},                  // TBID
    {8, 8, 8, kCategoryId | 2},                  // ANID
    {4, 4, 4, 7},                                // CID
    {16, 16, 12, 8},                             // CClq
    {16, 16, 8, 9},                              // CLm
    {16, 16, 12, 10},                            // CSmp
    {16, 16, 16, 11},                            // CSmpa
    {16, 4, 16, 12},                             // SMapRange
    {4, 4, 4, 13},                               // SRgba
    {4, 4, 4, 15},                               // CSysTime
    {4, 4, 4, kCategoryEnum},                    // enum
    {8, 8, 8, 17},                               // NULL
    {0, 0, 0, kSpliceTypeNil},                   // Method
    {8, 8, 8, 20},                               // COft
    {kcbSpliceVariant, 8, kcbSpliceVariant, 18}, // Variant
    {kcbSpliceProc, 8, kcbSpliceProc, 16},       // Proc
    {8, 8, 8, 21},                               // Struct
    {8, 8, 8, kListBit},                         // list
    {8, 8, 8, kCategoryClass},                   // object
    {8, 8, 8, 14},                               // string
};

const SVarkShape *PShape(vark vk)
{
    return vk < kcVark ? &kaVarkShape[vk] : nullptr;
}

// The code without its list and remote bits, for the base kinds.
bool FPrimitive(splicetype type, int32_t *pi)
{
    if ((type & kSpliceTypeKindMask) != kCategoryPrimitive)
        return false;
    *pi = type & kSpliceTypeClassMask;
    return true;
}

// Skips the prefix at *ppsz when present, ignoring case.
bool FSkipPrefix(const char **ppsz, const char *pszPrefix, size_t cch)
{
    if (strncasecmp(*ppsz, pszPrefix, cch) != 0)
        return false;
    *ppsz += cch;
    return true;
}

int32_t BaseTypeFromName(const char *psz)
{
    for (int32_t i = 0; i < kcSplicePrimitive; ++i) {
        if (strcasecmp(psz, kaPrimitive[i].pszName) == 0)
            return kCategoryPrimitive | i;
    }
    for (int32_t i = 0; i < kcSpliceIdKind; ++i) {
        if (strcasecmp(psz, kapszIdKind[i]) == 0)
            return kCategoryId | i;
    }
    int32_t iEnum = -1;
    if (FTypeIdFromTag(psz, &iEnum) && iEnum >= 0)
        return kCategoryEnum | iEnum;
    const int32_t cid = ClassIdFromName(psz);
    if (cid >= 0)
        return kCategoryClass | cid;
    return kSpliceTypeNil;
}

} // namespace

vark VarkFromSpliceType(splicetype type)
{
    if (type == kSpliceTypeNil)
        return kVarkNone;
    if (type & kListBit)
        return kVarkList;
    const int32_t i = type & kSpliceTypeClassMask;
    switch (type & kSpliceTypeKindMask) {
    case kCategoryEnum:
        return kVarkEnum;
    case kCategoryClass:
        return kVarkObject;
    case kCategoryId:
        return i < kcSpliceIdKind ? vark(kVarkOid + i) : vark(kVarkNone);
    default:
        return i < kcSplicePrimitive ? kaPrimitive[i].vk : vark(kVarkNone);
    }
}

splicetype SpliceTypeFromVark(vark vk)
{
    const SVarkShape *pshape = PShape(vk);
    return pshape ? pshape->typeCanonical : kSpliceTypeNil;
}

int VarkSize(vark vk)
{
    const SVarkShape *pshape = PShape(vk);
    return pshape ? pshape->cb : 0;
}

int VarkAlign(vark vk)
{
    const SVarkShape *pshape = PShape(vk);
    return pshape ? pshape->cbAlign : 0;
}

int VarkPackedSize(vark vk)
{
    const SVarkShape *pshape = PShape(vk);
    return pshape ? pshape->cbPacked : 0;
}

bool FVarkIsRef(vark vk)
{
    return int8_t(vk) > int8_t(kVarkMethod);
}

bool FVarkNeedsFixup(vark vk)
{
    return vk == kVarkSysTime || vk == kVarkProc || vk == kVarkStruct || vk == kVarkList || vk == kVarkString;
}

bool FVarkIsBoxed(vark vk)
{
    return vk == kVarkMatrix || (VarkSize(vk) == 16 && vk != kVarkVariant);
}

namespace {

// The size (fAlign false) or alignment of a type by its code.
int SpliceTypeShape(splicetype type, bool fAlign)
{
    int32_t i;
    if (type == kSpliceTypeNil)
        return 0;
    if ((type & kListBit) || !FPrimitive(type, &i))
        return (type & kListBit) || (type & kSpliceTypeKindMask) != kCategoryEnum ? 8 : 4;
    if (i >= kcSplicePrimitive)
        return 0;
    return fAlign ? kaPrimitive[i].cbAlign : kaPrimitive[i].cb;
}

} // namespace

int SpliceTypeSize(splicetype type)
{
    return SpliceTypeShape(type, false);
}

int SpliceTypeAlign(splicetype type)
{
    return SpliceTypeShape(type, true);
}

const char *SpliceTypeName(splicetype type)
{
    static constexpr const char *kpszNil = "Nil";
    if (type == kSpliceTypeNil)
        return kpszNil;
    const int32_t i = type & kSpliceTypeClassMask;
    switch (type & kSpliceTypeKindMask) {
    case kCategoryEnum:
        return PszFromTypeTag(i);
    case kCategoryClass:
        return PszTagFromClassId(i);
    case kCategoryId:
        return i < kcSpliceIdKind ? kapszIdKind[i] : kpszNil;
    default:
        return i < kcSplicePrimitive ? kaPrimitive[i].pszName : kpszNil;
    }
}

splicetype SpliceTypeFromName(const char *pszName)
{
    static constexpr char kszList[] = "list:";
    static constexpr char kszRemote[] = "remote:";
    if (!pszName)
        return kSpliceTypeNil;
    const char *psz = pszName;
    int32_t grf = 0;
    while (FSkipPrefix(&psz, kszList, sizeof(kszList) - 1))
        grf = kListBit;
    if (FSkipPrefix(&psz, kszRemote, sizeof(kszRemote) - 1)) {
        grf |= kSpliceTypeRemoteBit;
        // Nothing may follow the remote qualifier but the base name.
        if (strncasecmp(psz, kszList, sizeof(kszList) - 1) == 0 ||
            strncasecmp(psz, kszRemote, sizeof(kszRemote) - 1) == 0)
            return kSpliceTypeNil;
    }
    const int32_t type = BaseTypeFromName(psz);
    return type == kSpliceTypeNil ? kSpliceTypeNil : type | grf;
}

void PackNoneId(uint64_t *pid)
{
    *pid = ~uint64_t(0);
}

bool FEnumIsFlags(int32_t iEnum)
{
    const SEnumType *ptype = PEnumType(iEnum);
    return ptype && ptype->kind == kEnumFlags;
}
