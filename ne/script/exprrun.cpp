#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/scratchary.h"
#include "ne/reflect/nametable.h"
#include "ne/script/exprcode.h"
#include "ne/script/exprcontext.h"

#include <cstring>

namespace {

constexpr int32_t kcbCode = 4;

struct SExprReader
{
    const uint8_t *pb;
    int32_t cb;
    int32_t ib;
};

int32_t IbAlign(int32_t ib, int32_t cbAlign)
{
    return (ib + cbAlign - 1) / cbAlign * cbAlign;
}

// The entry of a code word, null when the dialect has none.
const CExprBuiltinDesc *PdescOfCode(const SExprDialect *pdialect, int32_t code)
{
    int32_t idesc = code < kexprcodeFunctionBase ? code : code - (kexprcodeFunctionBase - pdialect->ctype);
    if (code < 0 || idesc < 0 || idesc >= pdialect->cdesc)
        return nullptr;
    if (code < kexprcodeFunctionBase && idesc >= pdialect->ctype)
        return nullptr;
    if (code >= kexprcodeFunctionBase && idesc < pdialect->ctype)
        return nullptr;
    return &pdialect->adesc[idesc];
}

// The bytes a literal of this eval kind takes and its alignment; 0 for no literal.
int32_t CbLiteral(exevalk evalk, int32_t *pcbAlign)
{
    switch (evalk) {
    case EXEVALK_BoolLiteral:
        *pcbAlign = 1;
        return 1;
    case EXEVALK_IntLiteral:
        *pcbAlign = 4;
        return 4;
    case EXEVALK_OidLiteral:
        *pcbAlign = 8;
        return 8;
    default:
        *pcbAlign = 1;
        return 0;
    }
}

} // namespace

bool FRunProgram(CExprContext *pctx, const uint8_t *pb, int32_t cb, int32_t cValueInitial)
{
    if (cb <= 0)
        return true; // an empty condition holds
    CAllocStackFrame frame;
    CScratchAry<uint64_t> stack(cValueInitial);
    SExprReader reader = {pb, cb, 0};
    const CExprBuiltinDesc *adesc = pctx->m_adesc;
    const int32_t ctype = pctx->m_ctype;
    auto pop = [&stack]() { return stack[--stack.m_c]; };
    auto push = [&stack](uint64_t u) { stack.Append(u); };

    while (reader.ib < reader.cb) {
        reader.ib = IbAlign(reader.ib, kcbCode);
        int32_t code;
        std::memcpy(&code, reader.pb + reader.ib, kcbCode);
        reader.ib += kcbCode;
        const CExprBuiltinDesc &desc =
            adesc[code < kexprcodeFunctionBase ? code : code - (kexprcodeFunctionBase - ctype)];
        switch (desc.evalk) {
        case EXEVALK_BoolLiteral:
            push(reader.pb[reader.ib++]);
            break;
        case EXEVALK_IntLiteral: {
            reader.ib = IbAlign(reader.ib, 4);
            int32_t n;
            std::memcpy(&n, reader.pb + reader.ib, 4);
            reader.ib += 4;
            push(uint32_t(n));
            break;
        }
        case EXEVALK_OidLiteral: {
            reader.ib = IbAlign(reader.ib, 8);
            uint64_t oid;
            std::memcpy(&oid, reader.pb + reader.ib, 8);
            reader.ib += 8;
            push(oid);
            break;
        }
        case EXEVALK_Predicate0:
            push(desc.native.pfnPredicate0(pctx));
            break;
        case EXEVALK_PredicateInt: {
            int32_t n = int32_t(uint32_t(pop()));
            push(desc.native.pfnPredicateInt(pctx, n));
            break;
        }
        case EXEVALK_PredicateOid: {
            uint64_t oid = pop();
            push(desc.native.pfnPredicateOid(pctx, oid));
            break;
        }
        case EXEVALK_PredicateIntOid: {
            int32_t n = int32_t(uint32_t(pop()));
            uint64_t oid = pop();
            push(desc.native.pfnPredicateIntOid(pctx, n, oid));
            break;
        }
        case EXEVALK_IntIntToOid: {
            int32_t a = int32_t(uint32_t(pop()));
            int32_t b = int32_t(uint32_t(pop()));
            push(desc.native.pfnIntIntToOid(pctx, a, b));
            break;
        }
        case EXEVALK_BoolList: {
            bool af[kcExprBoolListMax];
            int32_t c = int32_t(uint32_t(pop()));
            for (int32_t i = 0; i < c; ++i)
                af[i] = uint8_t(pop()) != 0;
            push(desc.native.pfnBoolList(pctx, af, c));
            break;
        }
        case EXEVALK_Not: {
            bool f = uint8_t(pop()) != 0;
            push(desc.native.pfnNot(pctx, f));
            break;
        }
        case EXEVALK_PassThrough:
            break;
        }
    }
    return uint8_t(pop()) != 0;
}

bool FVerifyExprProgram(const SExprDialect *pdialect, const uint8_t *pb, int32_t cb)
{
    int32_t ib = 0;
    int32_t cValue = 0;
    int32_t nIntLast = -1; // the value of an Int literal just before, else -1
    while (ib < cb) {
        ib = IbAlign(ib, kcbCode);
        if (ib > cb - kcbCode)
            return false;
        int32_t code;
        std::memcpy(&code, pb + ib, kcbCode);
        ib += kcbCode;
        const CExprBuiltinDesc *pdesc = PdescOfCode(pdialect, code);
        if (!pdesc)
            return false;
        int32_t cbAlign = 1;
        const int32_t cbLiteral = CbLiteral(pdesc->evalk, &cbAlign);
        const bool fLiteralEntry = code < kexprcodeFunctionBase;
        if (fLiteralEntry != (cbLiteral > 0))
            return false;
        int32_t nIntPrev = nIntLast;
        nIntLast = -1;
        if (cbLiteral > 0) {
            ib = IbAlign(ib, cbAlign);
            if (ib > cb - cbLiteral)
                return false;
            if (code == kexprtypeInt)
                std::memcpy(&nIntLast, pb + ib, 4);
            ib += cbLiteral;
        }
        int32_t cPop = 0;
        switch (pdesc->evalk) {
        case EXEVALK_BoolLiteral:
        case EXEVALK_IntLiteral:
        case EXEVALK_OidLiteral:
        case EXEVALK_Predicate0:
            cPop = 0;
            break;
        case EXEVALK_PredicateInt:
        case EXEVALK_PredicateOid:
        case EXEVALK_Not:
            cPop = 1;
            break;
        case EXEVALK_PredicateIntOid:
        case EXEVALK_IntIntToOid:
            cPop = 2;
            break;
        case EXEVALK_BoolList:
            // The count must be the Int literal just before, within the native's limit.
            if (nIntPrev < 0 || nIntPrev > kcExprBoolListMax)
                return false;
            cPop = nIntPrev + 1;
            break;
        case EXEVALK_PassThrough:
            if (cValue < 1)
                return false;
            continue;
        default:
            return false;
        }
        if (cValue < cPop)
            return false;
        cValue += 1 - cPop;
    }
    return cb == 0 || cValue == 1;
}

void SExprCode::ResolveEnumFixups()
{
    for (int32_t i = 0; i < cfixup; ++i) {
        const SExprEnumFixup &fixup = afixup[i];
        // A fix-up pointing outside the program is skipped rather than written out of bounds.
        if (fixup.ibLiteral < 0 || fixup.ibLiteral > cbProgram - 4)
            continue;
        int32_t value = IFromNameHashDefault(fixup.hash, fixup.bDefault);
        std::memcpy(pbProgram + fixup.ibLiteral, &value, 4);
    }
    if (cfixup != 0)
        state = kexprcodeUnverified;
    cfixup = 0;
    afixup = nullptr;
}

bool SExprCode::FVerify(const SExprDialect *pdialect)
{
    if (state == kexprcodeUnverified) {
        bool fValid = cbProgram >= 0 && (cbProgram == 0 || pbProgram) &&
                      FVerifyExprProgram(pdialect, pbProgram, cbProgram);
        state = fValid ? kexprcodeValid : kexprcodeInvalid;
        if (!fValid)
            qv::LogChannel("Script", "Condition program of %d bytes is invalid and will not run\n",
                           cbProgram);
    }
    return state == kexprcodeValid;
}

bool FRunExprCode(CExprContext *pctx, SExprCode *pcode)
{
    if (!pcode->FVerify(pctx->m_pdialect))
        return false;
    if (pcode->cbProgram == 0)
        return true;
    return FRunProgram(pctx, pcode->pbProgram, pcode->cbProgram, 0);
}
