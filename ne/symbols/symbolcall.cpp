#include "ne/symbols/symbolcall.h"

#include "ne/script/splicetype.h"
#include "ne/script/variant.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kcbArgBlockMax = 1024; // largest method block the adapter builds on the stack

int32_t IbAligned(int32_t ib, int32_t type)
{
    int32_t cbAlign = std::max(1, SpliceTypeAlign(type));
    return (ib + cbAlign - 1) / cbAlign * cbAlign;
}

// Offsets of the compiled block: the expected result, then the compiled arguments.
int32_t CbCompiledBlock(int32_t typeResult, const SSpliceCompiledArg *aarg, int32_t cArg, int32_t *aib)
{
    int32_t ib = typeResult == kSpliceTypeVoid ? 0 : SpliceTypeSize(typeResult);
    for (int32_t i = 0; i < cArg; ++i)
    {
        ib = IbAligned(ib, aarg[i].m_splicetype);
        aib[i] = ib;
        ib += SpliceTypeSize(aarg[i].m_splicetype);
    }
    return ib;
}

// Writes the method's result at pvFrom into the compiled slot at pvTo: the
// same type is copied, another is converted when it can be, else zeroed.
void StoreResult(const void *pvFrom, int32_t typeFrom, void *pvTo, int32_t typeTo)
{
    if (typeTo == kSpliceTypeVoid)
        return;
    if (typeFrom == typeTo)
    {
        std::memcpy(pvTo, pvFrom, size_t(SpliceTypeSize(typeTo)));
        return;
    }
    CVariant var;
    if (typeFrom != kSpliceTypeVoid)
        var.AssignFromRaw(pvFrom, typeFrom);
    if (typeFrom != kSpliceTypeVoid && var.FConvertibleTo(typeTo))
        var.StoreAs(pvTo, typeTo);
    else
        std::memset(pvTo, 0, size_t(SpliceTypeSize(typeTo)));
}

} // namespace

int32_t CbSpliceArgBlock(int32_t typeResult, const SSpliceSignature *psig, int32_t *aib)
{
    int32_t ib = typeResult == kSpliceTypeVoid ? 0 : SpliceTypeSize(typeResult);
    for (int32_t i = 0; psig && i < psig->m_cParam; ++i)
    {
        ib = IbAligned(ib, psig->m_aParam[i].m_splicetype);
        if (aib)
            aib[i] = ib;
        ib += SpliceTypeSize(psig->m_aParam[i].m_splicetype);
    }
    return ib;
}

SSpliceCallBinding BindSpliceCall(const SBuiltinSymbol *psym, const SSpliceCompiledArg *aarg, int32_t cArg,
                                  int32_t typeResult)
{
    SSpliceCallBinding bind;
    bind.m_typeResult = typeResult;
    std::vector<int32_t> aibCompiled(size_t(std::max(cArg, 1)));
    bind.m_cbCompiled = CbCompiledBlock(typeResult, aarg, cArg, aibCompiled.data());
    if (!psym || !(psym->m_symf & SYMF_Method) || (psym->m_symf & SYMF_Unbindable) || !psym->m_pfnNative)
        return bind;
    bind.m_psym = psym;

    const SSpliceSignature *psig = psym->m_pSignature;
    int32_t cParam = psig ? psig->m_cParam : 0;
    std::vector<int32_t> aibMethod(size_t(std::max(cParam, 1)));
    bind.m_cbMethod = CbSpliceArgBlock(psym->m_splicetype, psig, aibMethod.data());
    bind.m_grfRequired = psig && psig->m_cParamRequired > 0 ? (uint32_t(1) << psig->m_cParamRequired) - 1 : 0;

    bool fDirect = cParam == cArg && psym->m_splicetype == typeResult;
    for (int32_t i = 0; fDirect && i < cParam; ++i)
        fDirect = psig->m_aParam[i].m_hash == aarg[i].m_hash && psig->m_aParam[i].m_splicetype == aarg[i].m_splicetype;
    if (fDirect)
    {
        bind.m_callbindk = callbindkDirect;
        return bind;
    }
    if (bind.m_cbMethod > kcbArgBlockMax)
        return bind; // never built: the call yields zero

    bind.m_callbindk = callbindkAdapted;
    for (int32_t i = 0; i < cParam; ++i)
    {
        SSpliceCallBinding::SMove move = {-1, 0, aibMethod[size_t(i)], kSpliceTypeVoid, psig->m_aParam[i].m_splicetype};
        for (int32_t iArg = 0; iArg < cArg; ++iArg)
            if (aarg[iArg].m_hash == psig->m_aParam[i].m_hash)
            {
                move.m_iArg = iArg;
                move.m_ibFrom = aibCompiled[size_t(iArg)];
                move.m_typeFrom = aarg[iArg].m_splicetype;
                break;
            }
        bind.m_amove.push_back(move);
    }
    return bind;
}

bool FRunSpliceCall(const SSpliceCallBinding &bind, CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    char *pbArgs = static_cast<char *>(pvArgs);
    if (bind.m_callbindk == callbindkNone)
    {
        StoreResult(nullptr, kSpliceTypeVoid, pbArgs, bind.m_typeResult);
        return true;
    }
    if (bind.m_callbindk == callbindkDirect)
    {
        if ((grfSupplied & bind.m_grfRequired) != bind.m_grfRequired)
        {
            StoreResult(nullptr, kSpliceTypeVoid, pbArgs, bind.m_typeResult);
            return false;
        }
        bind.m_psym->m_pfnNative(pbasic, pvArgs, grfSupplied);
        return true;
    }

    alignas(16) char abMethod[kcbArgBlockMax];
    std::memset(abMethod, 0, size_t(bind.m_cbMethod));
    uint32_t grfMethod = 0;
    for (size_t i = 0; i < bind.m_amove.size(); ++i)
    {
        const SSpliceCallBinding::SMove &move = bind.m_amove[i];
        if (move.m_iArg < 0 || !(grfSupplied & (uint32_t(1) << move.m_iArg)))
            continue;
        grfMethod |= uint32_t(1) << i;
        if (FSpliceTypeFits(move.m_typeFrom, move.m_typeTo))
            std::memcpy(abMethod + move.m_ibTo, pbArgs + move.m_ibFrom, size_t(SpliceTypeSize(move.m_typeTo)));
    }
    if ((grfMethod & bind.m_grfRequired) != bind.m_grfRequired)
    {
        StoreResult(nullptr, kSpliceTypeVoid, pbArgs, bind.m_typeResult);
        return false;
    }
    bind.m_psym->m_pfnNative(pbasic, abMethod, grfMethod);
    StoreResult(abMethod, bind.m_psym->m_splicetype, pbArgs, bind.m_typeResult);
    return true;
}
