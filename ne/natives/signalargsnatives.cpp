#include "ne/natives/nativeblock.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalargsthunk.h"

#include <cstdint>

// The member natives of CSignalArgsThunk. They never fail: an index outside the list, a
// list already released, or an argument of another kind gives the neutral value. Main thread.

namespace {

using NativeBlock::Put;
using NativeBlock::Val;

// The viewed list, or null once the firing released it.
const CSignalArgs *PArgs(CBasic *pbasic)
{
    return static_cast<CSignalArgsThunk *>(pbasic)->m_pargs;
}

} // namespace

// GET_BASIC_ARG (i: int at 8) -> CBasic at 0
void SignalArgsGetBasicArgNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    const CSignalArgs *pargs = PArgs(pbasic);
    NativeBlock::StoreObject(pb, pargs ? pargs->ArgObject(Val<int32_t>(pb + 8)) : nullptr);
}

// GET_FLOAT_ARG (i: int at 4) -> float at 0
void SignalArgsGetFloatArgNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    const CSignalArgs *pargs = PArgs(pbasic);
    Put<float>(pb, pargs ? pargs->ArgFloat(Val<int32_t>(pb + 4)) : 0.0f);
}

// GET_OID_ARG (i: int at 8) -> OID at 0
void SignalArgsGetOidArgNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    const CSignalArgs *pargs = PArgs(pbasic);
    Put<uint64_t>(pb, pargs ? pargs->ArgOid(Val<int32_t>(pb + 8)) : ~uint64_t(0));
}

// IS_ARG_DERIVED_FROM (i: int at 4, cid: CID at 8) -> bool at 0
void SignalArgsIsArgDerivedFromNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    const CSignalArgs *pargs = PArgs(pbasic);
    Put<bool>(pb, !pargs || pargs->FArgFitsClass(Val<int32_t>(pb + 4), Val<int32_t>(pb + 8)));
}
