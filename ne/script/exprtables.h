#pragma once

// The entry makers the dialects' descriptor tables are written with: each pairs a check (the
// argument types and result type) with the eval kind of its native.

#include "ne/script/exprcontext.h"

constexpr CExprBuiltinDesc ExprTypeEntry(exevalk evalk)
{
    return {nullptr, nullptr, evalk, {nullptr}};
}

constexpr CExprBuiltinDesc ExprListEntry(const char *pszName,
                                         bool (*pfn)(CExprContext *, const bool *, int32_t))
{
    return {pszName, CheckExprBoolList, EXEVALK_BoolList, {.pfnBoolList = pfn}};
}

constexpr CExprBuiltinDesc ExprNotEntry(const char *pszName)
{
    return {pszName, CheckExprNot, EXEVALK_Not, {.pfnNot = FExprNot}};
}

constexpr CExprBuiltinDesc ExprNoArgEntry(const char *pszName, bool (*pfn)(CExprContext *))
{
    return {pszName, CheckExprNoArgs, EXEVALK_Predicate0, {.pfnPredicate0 = pfn}};
}

// One int-sized argument of the given type (an enumerated type) to Bool.
template <int32_t type>
constexpr CExprBuiltinDesc ExprArgEntry(const char *pszName, bool (*pfn)(CExprContext *, int32_t))
{
    return {pszName, CheckExprArg1<type>, EXEVALK_PredicateInt, {.pfnPredicateInt = pfn}};
}

// One Oid argument to Bool.
constexpr CExprBuiltinDesc ExprOidEntry(const char *pszName, bool (*pfn)(CExprContext *, uint64_t))
{
    return {pszName, CheckExprArg1<kexprtypeOid>, EXEVALK_PredicateOid, {.pfnPredicateOid = pfn}};
}

constexpr CExprBuiltinDesc ExprWinkOidEntry(const char *pszName,
                                            bool (*pfn)(CExprContext *, int32_t, uint64_t))
{
    return {pszName, CheckExprWinkOid, EXEVALK_PredicateIntOid, {.pfnPredicateIntOid = pfn}};
}

// "unpack_oid": the second argument in the high 32 bits, the first in the low 32 bits.
uint64_t ExprUnpackOid(CExprContext *pctx, int32_t a, int32_t b);

constexpr CExprBuiltinDesc ExprUnpackOidEntry(const char *pszName)
{
    return {pszName, CheckExprIntIntToOid, EXEVALK_IntIntToOid, {.pfnIntIntToOid = ExprUnpackOid}};
}

// The four types every dialect starts with: Bool, Int, Wink and Oid literals.
#define QM_EXPR_FIRST_TYPE_ENTRIES                                                                           \
    ExprTypeEntry(EXEVALK_BoolLiteral), ExprTypeEntry(EXEVALK_IntLiteral),                                   \
        ExprTypeEntry(EXEVALK_IntLiteral), ExprTypeEntry(EXEVALK_OidLiteral)

// The Boolean functions of the reaction dialects.
#define QM_EXPR_AND_OR_NOT_ENTRIES                                                                           \
    ExprListEntry("and", FExprAll), ExprListEntry("or", FExprAny), ExprNotEntry("not")
