#pragma once

#include "ne/core/ary.h"
#include "ne/core/str.h"
#include "ne/script/exprtree.h"

#include <cstdint>

class CExprContext;
class CExprProgram;
struct CExprBuiltinDesc;

// Condition programs: postfix code over an 8-byte-slot value stack, compiled from condition
// texts by a dialect's context and run against it. Compiling and running happen on the main
// thread; the dialect tables are constant after start-up.

constexpr int32_t kexprtypeNil = -1;
constexpr int32_t kexprtypeBool = 0;
constexpr int32_t kexprtypeInt = 1;
constexpr int32_t kexprtypeOid = 3;
constexpr int32_t kexprcodeFunctionBase = 256; // code 256 + k calls function k
constexpr int32_t kcExprBoolListMax = 16;

using SExprNode = CExpressionTree::SNode;

// A compile error (empty text on success) and the node it lies at, when known.
struct SExprCompileResult
{
    const SExprNode *pnode = nullptr;
    CStr strError;

    bool FOk() const { return strError.FEmpty(); }
};

// How a table entry runs: the literal it pushes or the arguments its native pops.
enum exevalk : int32_t
{
    EXEVALK_BoolLiteral,
    EXEVALK_IntLiteral, // Int and every enumerated type
    EXEVALK_OidLiteral,
    EXEVALK_Predicate0,
    EXEVALK_PredicateInt,
    EXEVALK_PredicateOid,
    EXEVALK_PredicateIntOid, // the int on top, the Oid below it
    EXEVALK_IntIntToOid,     // a on top, b below it
    EXEVALK_BoolList,        // the count on top, then that many bools
    EXEVALK_Not,
    EXEVALK_PassThrough,
};

// The native of a function entry; the entry's eval kind says which member is set.
union UExprNative {
    const void *pv;
    bool (*pfnPredicate0)(CExprContext *pctx);
    bool (*pfnPredicateInt)(CExprContext *pctx, int32_t n);
    bool (*pfnPredicateOid)(CExprContext *pctx, uint64_t oid);
    bool (*pfnPredicateIntOid)(CExprContext *pctx, int32_t n, uint64_t oid);
    uint64_t (*pfnIntIntToOid)(CExprContext *pctx, int32_t a, int32_t b);
    bool (*pfnBoolList)(CExprContext *pctx, const bool *af, int32_t c);
    bool (*pfnNot)(CExprContext *pctx, bool f);
};

// The compile-time check of a function entry: compiles the arguments and sets the result type.
using PfnExprCheck = void (*)(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs,
                              int32_t *ptype, CExprProgram *pprog);

// One entry of a dialect's table: entries below the type count describe the types (no
// name, check or native), the rest the built-in functions.
struct CExprBuiltinDesc
{
    const char *pszName;
    PfnExprCheck pfnCheck;
    exevalk evalk;
    UExprNative native;
};

// One type of a dialect: its name in messages; for enumerated types the prefix written in
// texts and the tag of the reflected enum; and the predicate that makes a value of the type a
// condition (null: no coercion to Bool).
struct SExprTypeDesc
{
    const char *pszName;
    const char *pszPrefix; // null for types without literals of the form PREFIX.Value
    const char *pszEnumTag;
    const char *pszBoolPredicate;
    bool fTransitionWindow; // the value is a window id: "Transition" is pushed as the kind first
};

// A dialect: its table, the number of entries and the number of types.
struct SExprDialect
{
    const CExprBuiltinDesc *adesc;
    int32_t cdesc;
    int32_t ctype;
    const SExprTypeDesc *atype;
};

// The program being written: zero-padded code words and literals.
class CExprProgram
{
public:
    CExprProgram() = default;
    virtual ~CExprProgram() = default;
    CExprProgram(const CExprProgram &) = delete;
    CExprProgram &operator=(const CExprProgram &) = delete;

    // Pads with zeros to the alignment and appends cb zero bytes; the pointer is valid until
    // the next call.
    virtual void *PvAlloc(int32_t cb, int32_t cbAlign);
    // Appends the value of PREFIX.Value as an int32, looked up by the enum's tag.
    virtual void ResolveEnumValue(SExprCompileResult *pres, const CExprBuiltinDesc *adesc,
                                  const SExprNode *pnode, const char *pszEnumTag, const char *pszValue);

    void AppendCode(int32_t code);
    void AppendBool(bool f);
    void AppendInt(int32_t n);
    void AppendOid(uint64_t oid);

    const uint8_t *Pb() const { return m_ab.m_pv; }
    int32_t Cb() const { return m_ab.C(); }
    void Clear() { m_ab.Free(); }

    CAry<uint8_t> m_ab{MEMK_Ary};
};

// Base of the dialect contexts: the table the programs are compiled against and run with.
class CExprContext
{
public:
    explicit CExprContext(const SExprDialect *pdialect) { SetDialect(pdialect); }
    virtual ~CExprContext() = default;
    CExprContext(const CExprContext &) = delete;
    CExprContext &operator=(const CExprContext &) = delete;

    // Identifiers (Oid literals) and PREFIX.Value enum literals of the dialect's types, then the
    // common part: calls and Bool and Int literals.
    virtual void Compile(SExprCompileResult *pres, const SExprNode *pnode, int32_t *ptype,
                         CExprProgram *pprog);
    // Only to Bool, through the predicate of the produced type.
    virtual void Coerce(SExprCompileResult *pres, const SExprNode *pnode, CExprProgram *pprog,
                        int32_t typeFrom, int32_t typeTo);
    virtual int32_t RemapFunction(int32_t code) { return code; }

    // Parses and compiles a text to the expected type; on false the error is formatted with
    // its place in the text. Code written before an error stays in the program.
    bool FCompileText(int32_t typeExpected, const CStr &strSource, CStr *pstrError, CExprProgram *pprog);
    void CompileAs(SExprCompileResult *pres, const SExprNode *pnode, CExprProgram *pprog,
                   int32_t typeExpected);
    void CompileArgs1(SExprCompileResult *pres, const SExprNode *pnodeArgs, CExprProgram *pprog,
                      int32_t type);
    // The second argument is compiled first, so the first lies on top at run time.
    void CompileArgs2(SExprCompileResult *pres, const SExprNode *pnodeArgs, CExprProgram *pprog,
                      int32_t type1, int32_t type2);
    // Every element as Bool, last first; the number of elements.
    int32_t CompileBoolList(SExprCompileResult *pres, const SExprNode *pnodeArgs, CExprProgram *pprog);

    // The code of the first entry of that name (ignoring case), -1 when none.
    int32_t IFindFunction(const char *pszName) const;
    // The name of a type in messages; "Nil" for -1 and for any type outside the table.
    const char *PszTypeName(int32_t type) const;
    int32_t CodeOfEntry(int32_t idesc) const { return kexprcodeFunctionBase + (idesc - m_ctype); }

    const CExprBuiltinDesc *m_adesc = nullptr;
    int32_t m_cdesc = 0;
    int32_t m_ctype = 0;
    const SExprDialect *m_pdialect = nullptr;

protected:
    void SetDialect(const SExprDialect *pdialect);
    // False when the node is neither an identifier nor PREFIX.Value.
    bool FCompileNameOrEnum(SExprCompileResult *pres, const SExprNode *pnode, int32_t *ptype,
                            CExprProgram *pprog);
};

// The shared checks every dialect's table uses.
void CheckExprBoolList(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs,
                       int32_t *ptype, CExprProgram *pprog);
void CheckExprNot(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs, int32_t *ptype,
                  CExprProgram *pprog);
void CheckExprNoArgs(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs, int32_t *ptype,
                     CExprProgram *pprog);
void CheckExprWinkOid(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs,
                      int32_t *ptype, CExprProgram *pprog);
void CheckExprIntIntToOid(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs,
                          int32_t *ptype, CExprProgram *pprog);
// One argument of the given type, a Bool result.
template <int32_t type>
void CheckExprArg1(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs, int32_t *ptype,
                   CExprProgram *pprog)
{
    pctx->CompileArgs1(pres, pnodeArgs, pprog, type);
    *ptype = kexprtypeBool;
}

// The built-in Boolean natives.
bool FExprAll(CExprContext *pctx, const bool *af, int32_t c);
bool FExprAny(CExprContext *pctx, const bool *af, int32_t c);
bool FExprNone(CExprContext *pctx, const bool *af, int32_t c);
bool FExprNot(CExprContext *pctx, bool f);

// Runs a program of the context's dialect; a program is never empty and leaves its result on
// top. cValueInitial is the value stack's first capacity.
bool FRunProgram(CExprContext *pctx, const uint8_t *pb, int32_t cb, int32_t cValueInitial);

// A compile error with its place in the text: the message, then up to 15 characters before
// the node, up to 25 of the node and up to 15 after it.
CStr ExprFormatError(const SExprCompileResult &res, const CStr &strSource);
