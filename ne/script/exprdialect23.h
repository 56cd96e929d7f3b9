#pragma once

#include "ne/script/exprcontext.h"

#include <cstdint>

class CDamageResult;
class CStep;

// Types of the reaction condition dialect.
enum : int32_t
{
    EXPR2TYPE_Bool = 0,
    EXPR2TYPE_Int = 1,
    EXPR2TYPE_Wink = 2,
    EXPR2TYPE_Oid = 3,
    EXPR2TYPE_Sek = 4,
    EXPR2TYPE_Archk = 5,
    EXPR2TYPE_Archsk = 6,
    EXPR2TYPE_Grfsek = 7,
    EXPR2TYPE_Count = 8,
};

// Types of the paired reaction condition dialect.
enum : int32_t
{
    EXPR3TYPE_Bool = 0,
    EXPR3TYPE_Int = 1,
    EXPR3TYPE_Wink = 2,
    EXPR3TYPE_Oid = 3,
    EXPR3TYPE_Archk = 4,
    EXPR3TYPE_Archsk = 5,
    EXPR3TYPE_Outk = 6,
    EXPR3TYPE_Count = 7,
};

extern const SExprDialect g_exprdialect2;
extern const SExprDialect g_exprdialect3;

// The conditions under which a character plays a reaction, with the hit when it answers one.
// Built on the stack for one look-up; main thread.
class CExprDialect2Ctx : public CExprContext
{
public:
    CExprDialect2Ctx(CStep *pstep, CDamageResult *pdamage);

    CStep *m_pstep;
    CDamageResult *m_pdamage;
};

// Reactions involving two characters and an outcome ("OUTK" value). Built on the stack for one
// look-up; main thread.
class CExprDialect3Ctx : public CExprContext
{
public:
    CExprDialect3Ctx(int32_t outk, CStep *pstepOther, CStep *pstepSubject);

    int32_t m_outk;
    CStep *m_pstepOther;
    CStep *m_pstepSubject;
};

// The names of the types in messages; "Nil" for -1.
const char *PszFromExprType2(int32_t type);
const char *PszFromExprType3(int32_t type);
