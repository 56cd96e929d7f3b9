#include "ne/symbols/builtintable.h"

#include "ne/core/hashname.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolcall.h"
#include "ne/symbols/symbolthunk.h"

#include <cstring>
#include <iterator>

namespace {

uint64_t HashOf(const char *pszName)
{
    return uint64_t(HashName(pszName));
}

// IS_DERIVED_FROM (foo: CID) -> bool.
const SSpliceParam s_aparamIsDerivedFrom[] = {{-1, HashOf("foo"), kSpliceTypeCid}};
const SSpliceSignature s_sigIsDerivedFrom = {1, 1, s_aparamIsDerivedFrom};
// FIRE_LABEL_EVENT (label: OID).
const SSpliceParam s_aparamFireLabelEvent[] = {{-1, HashOf("label"), kSpliceTypeOid}};
const SSpliceSignature s_sigFireLabelEvent = {1, 1, s_aparamFireLabelEvent};

void IsDerivedFromNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    int32_t aib[1];
    CbSpliceArgBlock(kSpliceTypeBool, &s_sigIsDerivedFrom, aib);
    int32_t cidBase;
    std::memcpy(&cidBase, static_cast<char *>(pvArgs) + aib[0], sizeof(cidBase));
    uint32_t f = FClassIdIsA(pbasic->ClassId(), cidBase) ? 1 : 0;
    std::memcpy(pvArgs, &f, sizeof(f));
}

void FireTriggerEventNative(CBasic *pbasic, void *, uint32_t)
{
    pbasic->Trigger();
}

void FireUntriggerEventNative(CBasic *pbasic, void *, uint32_t)
{
    pbasic->Untrigger();
}

} // namespace

#define QM_SYMBOL(pszName, symf, pszType, grfScope, ibMember, mfnSet, mfnGet, mfnResolve, pfnNative, psig)   \
    SBuiltinSymbol{HashOf(pszName), -1, (symf), (pfnNative), SpliceTypeFromName(pszType), (grfScope), (ibMember), \
                   (mfnSet), (mfnGet), (mfnResolve), pszName, (psig)},

// The records of every declaring class, one run each, in registration order.
const SBuiltinSymbol g_aBuiltinSymbol[] = {
#include "ne/symbols/data/symbols_basic.inc"
};
const int32_t g_cBuiltinSymbol = int32_t(std::size(g_aBuiltinSymbol));

#undef QM_SYMBOL
#define QM_SYMBOL(...) +1

namespace {

constexpr int32_t kcsymBasic = 0
#include "ne/symbols/data/symbols_basic.inc"
    ;

#undef QM_SYMBOL

// A new declaration file adds its run here, in the order of the array above.
const SBuiltinSymbolRun s_arun[] = {
    {"CBasic", 0, kcsymBasic},
};

} // namespace

std::span<const SBuiltinSymbolRun> BuiltinSymbolRuns()
{
    return s_arun;
}
