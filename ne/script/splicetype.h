#pragma once

#include <cstdint>

// Script type codes (`splicetype`) and the value kinds (`vark`) that storage, copying,
// counting and streaming switch on. Pure functions of constant tables; any thread.
//
// A type code: -1 is Nil; bits 0-11 the index within the category, bits 12-13 the
// category (primitive, enum, class, id kind), bit 14 the remote qualifier, bit 15 a list
// of the type in bits 0-14.

using splicetype = int32_t;
using vark = uint8_t;

constexpr splicetype kSpliceTypeNil = -1;
constexpr int32_t kSpliceTypeVoid = 0;
constexpr int32_t kSpliceTypeBool = 1;
constexpr int32_t kSpliceTypeInt = 2;
constexpr int32_t kSpliceTypeFloat = 3;
constexpr int32_t kSpliceTypePoint = 4;
constexpr int32_t kSpliceTypeVector = 5;
constexpr int32_t kSpliceTypeMatrix = 6;
constexpr int32_t kSpliceTypeCid = 7;
constexpr int32_t kSpliceTypeString = 14;
constexpr int32_t kSpliceTypeVariant = 18;
constexpr int32_t kSpliceTypeSysTime = 15;
constexpr int32_t kSpliceTypeStruct = 21; // a struct value; its layout travels with it
constexpr int32_t kSpliceTypeUserEnum = 24;
constexpr int32_t kSpliceTypeEnumBit = 0x1000;   // | the enum's index
constexpr int32_t kSpliceTypeObjectBit = 0x2000; // | the class id
constexpr int32_t kSpliceTypeOid = 0x3000;       // the first id kind
constexpr int32_t kSpliceTypeKindMask = 0x3000;  // the category
constexpr int32_t kSpliceTypeClassMask = 0x0fff; // the index within the category
constexpr int32_t kSpliceTypeRemoteBit = 0x4000;
constexpr int32_t kSpliceTypeListBit = 0x8000; // | the element type
constexpr int32_t kcSplicePrimitive = 25;
constexpr int32_t kcSpliceIdKind = 3;

// Value kinds, in the order their numbers give.
enum : vark
{
    kVarkVoid,
    kVarkBool,
    kVarkInt,
    kVarkFloat,
    kVarkPoint,
    kVarkVector,
    kVarkMatrix,
    kVarkOid,
    kVarkTbid,
    kVarkAnid,
    kVarkCid,
    kVarkClq,
    kVarkLm,
    kVarkSmp,
    kVarkSmpa,
    kVarkMapRange,
    kVarkRgba,
    kVarkSysTime,
    kVarkEnum,
    kVarkNull,
    kVarkMethod,
    kVarkOft,
    kVarkVariant,
    kVarkProc,
    kVarkStruct,
    kVarkList,
    kVarkObject,
    kVarkString,
    kcVark,
    kVarkNone = 255,
};

// The storage sizes of a dynamic value and of a Proc value; the value types check
// their own sizes against these.
constexpr int kcbSpliceVariant = 16;
constexpr int kcbSpliceProc = 24;
// A Proc value is {code address, a word carried along, environment}: the word of its
// counted environment.
constexpr int kiwSpliceProcEnv = 2;

vark VarkFromSpliceType(splicetype type);
// The canonical code of a kind; -1 for Method and for anything that is no kind.
splicetype SpliceTypeFromVark(vark vk);
int VarkSize(vark vk);
int VarkAlign(vark vk);
// The size of the kind as a native argument.
int VarkPackedSize(vark vk);
// The kinds that hold a reference: copying takes one, dropping releases it.
bool FVarkIsRef(vark vk);
// The kinds a value from a constant image must be materialised for before use.
bool FVarkNeedsFixup(vark vk);
// Boxed in a dynamic value, inline at full size in raw storage.
bool FVarkIsBoxed(vark vk);

int SpliceTypeSize(splicetype type);
// The alignment by code, which record layouts use (struct values use the kind's).
int SpliceTypeAlign(splicetype type);

// "Nil", a primitive's script name, an enum's tag, a class's reflection tag or an id
// kind's name; the list and remote bits are not shown.
const char *SpliceTypeName(splicetype type);
// Any number of "list:" prefixes, then at most one "remote:", then a base name, without
// regard to case; -1 for a name that does not parse.
splicetype SpliceTypeFromName(const char *pszName);

// Writes the id that means none.
void PackNoneId(uint64_t *pid);
// Whether the enum is a bit-flag enum; false for -1.
bool FEnumIsFlags(int32_t iEnum);
