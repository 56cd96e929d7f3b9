#include "ne/script/signalargs.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/signalargsthunk.h"

#include <bit>

namespace {

// The world-object family: CLo and every class below it.
constexpr int32_t kcidLoFirst = 2;
constexpr int32_t kcidLoLast = 450;

// A Nil argument is read through its payload like the kind the reader expects.
bool FIsNil(const CVariant &var)
{
    return var.TypeCode() == kSpliceTypeNil;
}

} // namespace

void CSignalArgs::AppendObject(CBasic *pobj, int32_t cid)
{
    if (count >= s_cArgMax) {
        qv::LogChannel("Script", "CSignalArgs: a ninth argument was refused\n");
        return;
    }
    args[count++].AssignObject(pobj, cid);
}

void CSignalArgs::Release()
{
    if (thunk) {
        thunk->m_pargs = nullptr;
        thunk = nullptr;
    }
    for (int i = 0; i < count; ++i)
        args[i].Release();
    count = 0;
}

int32_t CSignalArgs::ArgInt(int i) const
{
    const CVariant *pvar = PArg(i);
    if (!pvar)
        return 0;
    const vark vk = VarkFromSpliceType(pvar->TypeCode());
    return vk == kVarkInt || vk == kVarkEnum ? int32_t(uint32_t(pvar->payload)) : 0;
}

float CSignalArgs::ArgFloat(int i) const
{
    const CVariant *pvar = PArg(i);
    if (!pvar || !(FIsNil(*pvar) || pvar->TypeCode() == kSpliceTypeFloat))
        return 0.0f;
    return std::bit_cast<float>(uint32_t(pvar->payload));
}

uint64_t CSignalArgs::ArgOid(int i) const
{
    const CVariant *pvar = PArg(i);
    if (!pvar || !(FIsNil(*pvar) || pvar->TypeCode() == kSpliceTypeOid))
        return ~0ull;
    return pvar->payload;
}

CBasic *CSignalArgs::ArgObject(int i) const
{
    const CVariant *pvar = PArg(i);
    return pvar ? pvar->PObject() : nullptr;
}

CBasic *CSignalArgs::ArgLo(int i) const
{
    CBasic *pobj = ArgObject(i);
    if (!pobj)
        return nullptr;
    const int32_t cid = pobj->ClassId();
    return cid >= kcidLoFirst && cid <= kcidLoLast ? pobj : nullptr;
}

bool CSignalArgs::FArgIsSetBool(int i) const
{
    const CVariant *pvar = PArg(i);
    if (!pvar || !(FIsNil(*pvar) || pvar->TypeCode() == kSpliceTypeBool))
        return false;
    return (pvar->payload & 0xff) != 0;
}

bool CSignalArgs::FArgFitsClass(int i, int32_t cid) const
{
    CBasic *pobj = ArgObject(i);
    return !pobj || FClassIdIsA(pobj->ClassId(), cid);
}
