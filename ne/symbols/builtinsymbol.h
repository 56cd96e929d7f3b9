#pragma once

#include "ne/script/splicesignature.h"
#include "ne/symbols/memberfn.h"

#include <cstdint>

class CBasic;

constexpr SMemberFn kmfnNone = {};

// Native handler of a built-in method: the object, the packed argument block
// (result at offset 0, then the parameters) and the supplied-argument bits.
using PfnSpliceNative = void (*)(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);

// The symf bits that readers test.
constexpr uint64_t SYMF_Method = 0x1;
constexpr uint64_t SYMF_GetMember = 0x2;
constexpr uint64_t SYMF_GetAccessor = 0x4;
constexpr uint64_t SYMF_SetMember = 0x8;
constexpr uint64_t SYMF_SetAccessor = 0x10;
constexpr uint64_t SYMF_Counted = 0x20;
constexpr uint64_t SYMF_Resolve = 0x100;
constexpr uint64_t SYMF_Future = 0x400;
constexpr uint64_t SYMF_Obsolete = 0x800;
constexpr uint64_t SYMF_Warning = 0x1000;
constexpr uint64_t SYMF_NoBind = 0x2000;
constexpr uint64_t SYMF_BlockBegin = 0x100000;
constexpr uint64_t SYMF_BlockEnd = 0x200000;
constexpr uint64_t SYMF_Blackboard = uint64_t(1) << 38;
// Records carrying any of these are never bound at run time.
constexpr uint64_t SYMF_Unbindable = SYMF_Future | SYMF_Obsolete | SYMF_NoBind;

// m_ibMember of a direct member whose class our layouts do not place yet: the
// record names the access, but nothing binds to it.
constexpr int32_t kibMemberUnbound = -1;

// The scope mask of the pack link.
constexpr int32_t kgrfScopeLink = 0x0C;

struct SBuiltinSymbol
{
    uint64_t m_hash;
    int64_t m_hashType; // struct layout name hash for Struct and list of Struct; else -1
    uint64_t m_symf;
    PfnSpliceNative m_pfnNative;
    int32_t m_splicetype; // property type, or a method's result type (0 void)
    int32_t m_grfScope;
    int32_t m_ibMember; // inside the resolved sub-object with SYMF_Resolve
    SMemberFn m_mfnSet;
    SMemberFn m_mfnGet;
    SMemberFn m_mfnResolve;
    const char *m_pchzName;
    const SSpliceSignature *m_pSignature;
};

struct SBuiltinSymbolList
{
    int32_t m_cSymbol;
    const SBuiltinSymbol *const *m_apSymbol; // sorted by m_hash as signed 64-bit
};

// The records, one contiguous run per declaring class, and the per-class
// lists indexed by class id (0..1351; empty outside the CBasic tree). Filled
// once before the first reader, read-only afterwards: any thread may read.
extern const SBuiltinSymbol g_aBuiltinSymbol[];
extern const int32_t g_cBuiltinSymbol;
// The signatures, in the order of the method records that point at them.
extern const SSpliceSignature g_aBuiltinSignature[];
extern const int32_t g_cBuiltinSignature;
// The list of class cid (0..1351), built from the records and the class tree
// on first use and shared afterwards.
const SBuiltinSymbolList &BuiltinSymbolList(int32_t cid);

// The record of the name visible in class cid whose scope meets grfScopeMask,
// or null: the first in list order among records of that hash whose scope
// shares a bit with the mask (a mask of 0 finds nothing). A class id outside
// 0..1351 finds nothing. No state: any thread may call.
const SBuiltinSymbol *PBuiltinSymbolFind(int32_t cid, uint64_t hash, int32_t grfScopeMask);
// The same search over one list; a list with a negative count is empty.
const SBuiltinSymbol *PBuiltinSymbolFindInList(const SBuiltinSymbolList &list, uint64_t hash,
                                               int32_t grfScopeMask);
