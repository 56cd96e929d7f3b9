#include "ne/symbols/symbolaccess.h"

#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"

#include <cstring>

namespace {

symbindk SymbindkRead(uint64_t symf, bool fGetterFirst)
{
    if (fGetterFirst && (symf & SYMF_GetAccessor))
        return symbindkGetter;
    if (symf & SYMF_GetMember)
        return symbindkMember;
    if (symf & SYMF_GetAccessor)
        return symbindkGetter;
    return symbindkUnresolved;
}

symbindk SymbindkWrite(uint64_t symf, bool fSetterFirst)
{
    symbindk symbindkMemberWrite = (symf & SYMF_Counted) ? symbindkCountedStore : symbindkCopy;
    if (fSetterFirst && (symf & SYMF_SetAccessor))
        return symbindkSetter;
    if (symf & SYMF_SetMember)
        return symbindkMemberWrite;
    if (symf & SYMF_SetAccessor)
        return symbindkSetter;
    return symbindkUnresolved;
}

// The object a direct access applies to: the resolved sub-object with a
// resolver; null when there is none.
char *PbTarget(const SSymbolBinding &bind, CBasic *pbasic, int32_t fWrite)
{
    if (!pbasic)
        return nullptr;
    if (!bind.m_fResolve)
        return reinterpret_cast<char *>(pbasic);
    return static_cast<char *>(bind.m_psym->m_mfnResolve.Call(pbasic, nullptr, fWrite));
}

} // namespace

uint64_t SymfBindable(const SBuiltinSymbol &sym)
{
    uint64_t symf = sym.m_symf;
    if (!sym.m_mfnGet.FIsSet())
        symf &= ~SYMF_GetAccessor;
    if (!sym.m_mfnSet.FIsSet())
        symf &= ~SYMF_SetAccessor;
    if (sym.m_ibMember < 0 || ((symf & SYMF_Resolve) && !sym.m_mfnResolve.FIsSet()))
        symf &= ~(SYMF_GetMember | SYMF_SetMember);
    return symf;
}

bool FSpliceTypeFits(int32_t typeSub, int32_t typeBase)
{
    auto fIsClass = [](int32_t type) {
        return type >= 0 && (type & (kSpliceTypeListBit | kSpliceTypeKindMask)) == kSpliceTypeObjectBit;
    };
    if (typeSub == typeBase)
        return true;
    return fIsClass(typeSub) && fIsClass(typeBase) &&
           FClassIdIsA(typeSub & kSpliceTypeClassMask, typeBase & kSpliceTypeClassMask);
}

SSymbolBinding BindSymbolAccess(const SBuiltinSymbol *psym, symacck acck, int32_t typeExpected)
{
    SSymbolBinding bind;
    if (!psym || (psym->m_symf & (SYMF_Unbindable | SYMF_Method)))
        return bind;
    symbindk kind = symbindkUnresolved;
    switch (acck)
    {
    case symacckRead: kind = SymbindkRead(SymfBindable(*psym), true); break;
    case symacckGet: kind = SymbindkRead(SymfBindable(*psym), false); break;
    case symacckWrite: kind = SymbindkWrite(SymfBindable(*psym), true); break;
    case symacckSet: kind = SymbindkWrite(SymfBindable(*psym), false); break;
    }
    if (kind == symbindkUnresolved || !FSpliceTypeFits(typeExpected, psym->m_splicetype))
        return bind;
    bool fDirect = kind == symbindkMember || kind == symbindkCopy || kind == symbindkCountedStore;
    bind.m_symbindk = kind;
    bind.m_psym = psym;
    bind.m_fResolve = fDirect && (psym->m_symf & SYMF_Resolve);
    return bind;
}

bool FRunSymbolRead(const SSymbolBinding &bind, CBasic *pbasic, void *pvValue, int32_t typeExpected)
{
    if (bind.m_symbindk == symbindkUnresolved)
    {
        std::memset(pvValue, 0, size_t(SpliceTypeSize(typeExpected)));
        return true;
    }
    int32_t cb = SpliceTypeSize(bind.m_psym->m_splicetype);
    if (bind.m_symbindk == symbindkGetter)
    {
        if (!pbasic)
        {
            std::memset(pvValue, 0, size_t(cb));
            return false;
        }
        bind.m_psym->m_mfnGet.Call(pbasic, pvValue, 0);
        return true;
    }
    char *pbTarget = PbTarget(bind, pbasic, 0);
    if (!pbTarget)
    {
        std::memset(pvValue, 0, size_t(cb));
        return false;
    }
    std::memcpy(pvValue, pbTarget + bind.m_psym->m_ibMember, size_t(cb));
    return true;
}

bool FRunSymbolWrite(const SSymbolBinding &bind, CBasic *pbasic, const void *pvValue)
{
    if (bind.m_symbindk == symbindkUnresolved)
        return true;
    if (bind.m_symbindk == symbindkSetter)
    {
        if (!pbasic)
            return false;
        bind.m_psym->m_mfnSet.Call(pbasic, const_cast<void *>(pvValue), 1);
        return true;
    }
    char *pbTarget = PbTarget(bind, pbasic, 1);
    if (!pbTarget)
        return false;
    char *pbMember = pbTarget + bind.m_psym->m_ibMember;
    if (bind.m_symbindk == symbindkCountedStore)
    {
        uint64_t slot = 0;
        std::memcpy(&slot, pvValue, sizeof(slot));
        ScriptValue::Assign(reinterpret_cast<uint64_t *>(pbMember), &slot,
                            VarkFromSpliceType(bind.m_psym->m_splicetype));
        return true;
    }
    std::memcpy(pbMember, pvValue, size_t(SpliceTypeSize(bind.m_psym->m_splicetype)));
    return true;
}
