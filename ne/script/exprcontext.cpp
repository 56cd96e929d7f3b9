#include "ne/script/exprcontext.h"

#include "ne/core/hashname.h"
#include "ne/reflect/enumreflect.h"
#include "ne/script/exprtables.h"

#include <cstring>

namespace {

constexpr int32_t kcchBefore = 15;
constexpr int32_t kcchMiddle = 25;
constexpr int32_t kcchAfter = 15;

constexpr const char *kpszNil = "Nil";

void SetError(SExprCompileResult *pres, const SExprNode *pnode, const char *pszFormat,
              const char *psz1 = nullptr, const char *psz2 = nullptr)
{
    pres->pnode = pnode;
    CStr::Format(&pres->strError, pszFormat, psz1, psz2);
}

const char *PszIdent(const SExprNode *pnode)
{
    return pnode && pnode->kind == EXNODEK_Ident ? pnode->str.Psz() : "";
}

} // namespace

// Program buffer.

void *CExprProgram::PvAlloc(int32_t cb, int32_t cbAlign)
{
    int32_t ibStart = (m_ab.C() + cbAlign - 1) / cbAlign * cbAlign;
    int32_t cbNew = ibStart + cb;
    m_ab.Reserve(cbNew);
    std::memset(m_ab.m_pv + m_ab.m_c, 0, size_t(cbNew - m_ab.m_c));
    m_ab.m_c = cbNew;
    return m_ab.m_pv + ibStart;
}

void CExprProgram::AppendCode(int32_t code)
{
    std::memcpy(PvAlloc(4, 4), &code, 4);
}

void CExprProgram::AppendBool(bool f)
{
    *static_cast<uint8_t *>(PvAlloc(1, 1)) = f ? 1 : 0;
}

void CExprProgram::AppendInt(int32_t n)
{
    std::memcpy(PvAlloc(4, 4), &n, 4);
}

void CExprProgram::AppendOid(uint64_t oid)
{
    std::memcpy(PvAlloc(8, 8), &oid, 8);
}

void CExprProgram::ResolveEnumValue(SExprCompileResult *pres, const CExprBuiltinDesc *,
                                    const SExprNode *pnode, const char *pszEnumTag, const char *pszValue)
{
    int32_t type = -1;
    if (!FTypeIdFromTag(pszEnumTag, &type) || type < 0) {
        SetError(pres, pnode, "Couldn't find enum %s", pszEnumTag);
        return;
    }
    int32_t value = 0;
    if (!FEnumValueFromNameAnyType(pszValue, type, &value)) {
        SetError(pres, pnode, "Couldn't find value \"%s\" for enum %s", pszValue, pszEnumTag);
        return;
    }
    AppendInt(value);
}

// Compile context.

void CExprContext::SetDialect(const SExprDialect *pdialect)
{
    m_pdialect = pdialect;
    m_adesc = pdialect->adesc;
    m_cdesc = pdialect->cdesc;
    m_ctype = pdialect->ctype;
}

const char *CExprContext::PszTypeName(int32_t type) const
{
    return type >= 0 && type < m_ctype ? m_pdialect->atype[type].pszName : kpszNil;
}

int32_t CExprContext::IFindFunction(const char *pszName) const
{
    for (int32_t idesc = 0; idesc < m_cdesc; ++idesc) {
        const char *psz = m_adesc[idesc].pszName;
        if (psz && CompareSzNoCase(psz, pszName) == 0)
            return idesc < m_ctype ? idesc : CodeOfEntry(idesc);
    }
    return -1;
}

void CExprContext::Compile(SExprCompileResult *pres, const SExprNode *pnode, int32_t *ptype,
                           CExprProgram *pprog)
{
    if (FCompileNameOrEnum(pres, pnode, ptype, pprog))
        return;
    switch (pnode->kind) {
    case EXNODEK_Call: {
        const SExprNode *pnodeCallee = CExpressionTree::PLeft(pnode);
        const char *pszName = PszIdent(pnodeCallee);
        for (int32_t idesc = 0; idesc < m_cdesc; ++idesc) {
            const CExprBuiltinDesc &desc = m_adesc[idesc];
            if (!desc.pszName || CompareSzNoCase(desc.pszName, pszName) != 0)
                continue;
            desc.pfnCheck(this, pres, CExpressionTree::PRight(pnode), ptype, pprog);
            if (pres->FOk())
                pprog->AppendCode(RemapFunction(CodeOfEntry(idesc)));
            return;
        }
        SetError(pres, pnode, "Unknown function \"%s\"", pszName);
        return;
    }
    case EXNODEK_Bool:
        pprog->AppendCode(kexprtypeBool);
        pprog->AppendBool(pnode->b != 0);
        *ptype = kexprtypeBool;
        return;
    case EXNODEK_Int:
        pprog->AppendCode(kexprtypeInt);
        pprog->AppendInt(pnode->n);
        *ptype = kexprtypeInt;
        return;
    default:
        SetError(pres, pnode, "Couldn't compile expression");
        return;
    }
}

bool CExprContext::FCompileNameOrEnum(SExprCompileResult *pres, const SExprNode *pnode, int32_t *ptype,
                                      CExprProgram *pprog)
{
    if (pnode->kind == EXNODEK_Ident) {
        pprog->AppendCode(kexprtypeOid);
        pprog->AppendOid(uint64_t(HashName(pnode->str.Psz())));
        *ptype = kexprtypeOid;
        return true;
    }
    const SExprNode *pnodePrefix = CExpressionTree::PLeft(pnode);
    const SExprNode *pnodeValue = CExpressionTree::PRight(pnode);
    if (pnode->kind != EXNODEK_Member || pnodePrefix->kind != EXNODEK_Ident ||
        pnodeValue->kind != EXNODEK_Ident)
        return false;
    for (int32_t type = 0; type < m_ctype; ++type) {
        const SExprTypeDesc &typedesc = m_pdialect->atype[type];
        if (!typedesc.pszPrefix || CompareSzNoCase(typedesc.pszPrefix, pnodePrefix->str.Psz()) != 0)
            continue;
        pprog->AppendCode(type);
        pprog->ResolveEnumValue(pres, m_adesc, pnode, typedesc.pszEnumTag, pnodeValue->str.Psz());
        *ptype = type;
        return true;
    }
    SetError(pres, pnode, "Unknown enumerated type \"%s\"", pnodePrefix->str.Psz());
    return true;
}

void CExprContext::Coerce(SExprCompileResult *pres, const SExprNode *pnode, CExprProgram *pprog,
                          int32_t typeFrom, int32_t typeTo)
{
    const SExprTypeDesc *ptypedesc =
        typeFrom >= 0 && typeFrom < m_ctype ? &m_pdialect->atype[typeFrom] : nullptr;
    if (typeTo != kexprtypeBool || !ptypedesc || !ptypedesc->pszBoolPredicate) {
        SetError(pres, nullptr, "Couldn't coerce type %s to %s", PszTypeName(typeFrom), PszTypeName(typeTo));
        return;
    }
    if (ptypedesc->fTransitionWindow) {
        // A window id used as a condition: the subject is in a transition window with that id.
        constexpr int32_t kexprtypeWink = 2;
        pprog->AppendCode(kexprtypeWink);
        pprog->ResolveEnumValue(pres, m_adesc, pnode, m_pdialect->atype[kexprtypeWink].pszEnumTag,
                                "Transition");
        if (!pres->FOk())
            return;
    }
    // Looked up by name and remapped, so that inside "target" the target's predicate is used.
    pprog->AppendCode(RemapFunction(IFindFunction(ptypedesc->pszBoolPredicate)));
}

void CExprContext::CompileAs(SExprCompileResult *pres, const SExprNode *pnode, CExprProgram *pprog,
                             int32_t typeExpected)
{
    int32_t type = kexprtypeNil;
    Compile(pres, pnode, &type, pprog);
    if (pres->FOk() && type != typeExpected)
        Coerce(pres, pnode, pprog, type, typeExpected);
}

void CExprContext::CompileArgs1(SExprCompileResult *pres, const SExprNode *pnodeArgs, CExprProgram *pprog,
                                int32_t type)
{
    if (!pnodeArgs) {
        SetError(pres, nullptr, "Expected expression with type %s", PszTypeName(type));
        return;
    }
    if (const SExprNode *pnodeRest = CExpressionTree::PRight(pnodeArgs)) {
        SetError(pres, pnodeRest, "Too many arguments to function");
        return;
    }
    CompileAs(pres, CExpressionTree::PLeft(pnodeArgs), pprog, type);
}

void CExprContext::CompileArgs2(SExprCompileResult *pres, const SExprNode *pnodeArgs, CExprProgram *pprog,
                                int32_t type1, int32_t type2)
{
    if (!pnodeArgs) {
        SetError(pres, nullptr, "Expected expression with type %s", PszTypeName(type1));
        return;
    }
    const SExprNode *pnodeSecond = CExpressionTree::PRight(pnodeArgs);
    if (!pnodeSecond) {
        SetError(pres, nullptr, "Expected expression with type %s", PszTypeName(type2));
        return;
    }
    if (const SExprNode *pnodeRest = CExpressionTree::PRight(pnodeSecond)) {
        SetError(pres, pnodeRest, "Too many arguments to function");
        return;
    }
    CompileAs(pres, CExpressionTree::PLeft(pnodeSecond), pprog, type2);
    if (pres->FOk())
        CompileAs(pres, CExpressionTree::PLeft(pnodeArgs), pprog, type1);
}

int32_t CExprContext::CompileBoolList(SExprCompileResult *pres, const SExprNode *pnodeArgs,
                                      CExprProgram *pprog)
{
    if (!pnodeArgs)
        return 0;
    int32_t c = 1 + CompileBoolList(pres, CExpressionTree::PRight(pnodeArgs), pprog);
    if (pres->FOk())
        CompileAs(pres, CExpressionTree::PLeft(pnodeArgs), pprog, kexprtypeBool);
    return c;
}

bool CExprContext::FCompileText(int32_t typeExpected, const CStr &strSource, CStr *pstrError,
                                CExprProgram *pprog)
{
    CExpressionTree tree;
    if (!tree.FParse(strSource)) {
        CStr::Format(pstrError, "Couldn't parse expression \"%s\": %s", strSource.Psz(),
                     tree.m_strError.Psz());
        return false;
    }
    SExprCompileResult res;
    CompileAs(&res, tree.m_pnodeRoot, pprog, typeExpected);
    if (!res.FOk()) {
        *pstrError = ExprFormatError(res, strSource);
        return false;
    }
    return true;
}

// Shared checks and natives.

void CheckExprBoolList(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs,
                       int32_t *ptype, CExprProgram *pprog)
{
    int32_t c = pctx->CompileBoolList(pres, pnodeArgs, pprog);
    if (!pres->FOk())
        return;
    if (c > kcExprBoolListMax) {
        SetError(pres, pnodeArgs, "Too many bool arguments (max 16)");
        return;
    }
    pprog->AppendCode(kexprtypeInt);
    pprog->AppendInt(c);
    *ptype = kexprtypeBool;
}

void CheckExprNot(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs, int32_t *ptype,
                  CExprProgram *pprog)
{
    pctx->CompileArgs1(pres, pnodeArgs, pprog, kexprtypeBool);
    *ptype = kexprtypeBool;
}

void CheckExprNoArgs(CExprContext *, SExprCompileResult *pres, const SExprNode *pnodeArgs, int32_t *ptype,
                     CExprProgram *)
{
    if (pnodeArgs) {
        SetError(pres, pnodeArgs, "Too many arguments to function");
        return;
    }
    *ptype = kexprtypeBool;
}

void CheckExprWinkOid(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs,
                      int32_t *ptype, CExprProgram *pprog)
{
    constexpr int32_t kexprtypeWink = 2;
    pctx->CompileArgs2(pres, pnodeArgs, pprog, kexprtypeWink, kexprtypeOid);
    *ptype = kexprtypeBool;
}

void CheckExprIntIntToOid(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs,
                          int32_t *ptype, CExprProgram *pprog)
{
    pctx->CompileArgs2(pres, pnodeArgs, pprog, kexprtypeInt, kexprtypeInt);
    *ptype = kexprtypeOid;
}

bool FExprAll(CExprContext *, const bool *af, int32_t c)
{
    for (int32_t i = 0; i < c; ++i) {
        if (!af[i])
            return false;
    }
    return true;
}

bool FExprAny(CExprContext *, const bool *af, int32_t c)
{
    for (int32_t i = 0; i < c; ++i) {
        if (af[i])
            return true;
    }
    return false;
}

bool FExprNone(CExprContext *pctx, const bool *af, int32_t c)
{
    return !FExprAny(pctx, af, c);
}

bool FExprNot(CExprContext *, bool f)
{
    return !f;
}

// Error text.

CStr ExprFormatError(const SExprCompileResult &res, const CStr &strSource)
{
    const char *psz = strSource.Psz();
    const int32_t cch = strSource.Cch();
    int32_t ichStart = res.pnode ? res.pnode->ichStart : 0;
    int32_t ichEnd = res.pnode ? res.pnode->ichEnd : cch;
    ichStart = ichStart < 0 ? 0 : (ichStart > cch ? cch : ichStart);
    ichEnd = ichEnd < ichStart ? ichStart : (ichEnd > cch ? cch : ichEnd);

    const int32_t ichBefore = ichStart - kcchBefore > 0 ? ichStart - kcchBefore : 0;
    const int32_t ichMiddleEnd = ichEnd < ichStart + kcchMiddle ? ichEnd : ichStart + kcchMiddle;
    const int32_t ichAfterEnd = cch < ichEnd + kcchAfter ? cch : ichEnd + kcchAfter;
    const bool fBefore = ichStart > ichBefore && ichBefore > 0;
    const bool fMiddleCut = ichMiddleEnd < ichEnd;
    const bool fAfter = ichAfterEnd > ichEnd && ichAfterEnd < cch;

    CStr str;
    CStr::Format(&str, "%s at \"%s%.*s | %.*s%s | %.*s%s\"", res.strError.Psz(), fBefore ? "..." : "",
                 int(ichStart - ichBefore), psz + ichBefore, int(ichMiddleEnd - ichStart), psz + ichStart,
                 fMiddleCut ? "..." : "", int(ichAfterEnd - ichEnd), psz + ichEnd, fAfter ? "..." : "");
    return str;
}

uint64_t ExprUnpackOid(CExprContext *, int32_t a, int32_t b)
{
    return uint64_t(uint32_t(b)) << 32 | uint32_t(a);
}
