#include "ne/script/exprtree.h"

#include "ne/core/slotheap.h"
#include "ne/script/exprscanner.h"
#include "ne/script/slotheaps.h"

#include <climits>
#include <initializer_list>
#include <new>

namespace {

using SNode = CExpressionTree::SNode;

constexpr int32_t kcComponentMin = 2; // a vector literal has 2 to 4 floats
constexpr int32_t kcComponentMax = 4;

bool FKindHasLeft(int32_t kind)
{
    return (kind >= EXNODEK_Assign && kind <= EXNODEK_Negate) ||
           (kind >= EXNODEK_Member && kind <= EXNODEK_Sequence);
}

bool FKindHasRight(int32_t kind)
{
    return (kind >= EXNODEK_Assign && kind <= EXNODEK_Div) ||
           (kind >= EXNODEK_Member && kind <= EXNODEK_List) || kind == EXNODEK_Sequence;
}

// The node kind a binary token makes, -1 for the others.
int32_t KindOfComparisonToken(int32_t itok)
{
    switch (itok) {
    case EXTOK_NotIn:
        return EXNODEK_NotIn;
    case EXTOK_In:
        return EXNODEK_In;
    case EXTOK_GreaterEqual:
        return EXNODEK_GreaterEqual;
    case EXTOK_LessEqual:
        return EXNODEK_LessEqual;
    case EXTOK_NotEqual:
        return EXNODEK_NotEqual;
    case EXTOK_Equal:
        return EXNODEK_Equal;
    case EXTOK_Greater:
        return EXNODEK_Greater;
    case EXTOK_Less:
        return EXNODEK_Less;
    default:
        return -1;
    }
}

void AssignPathCodes(SNode *pnode, uint64_t code, uint32_t depth)
{
    if (!pnode)
        return;
    pnode->pathCode = code;
    AssignPathCodes(CExpressionTree::PLeft(pnode), code, depth + 1);
    AssignPathCodes(CExpressionTree::PRight(pnode), code + (uint64_t(1) << (depth % 64)), depth + 1);
}

// The literal kinds an atom can be, in tie-breaking order.
enum
{
    kAtomInt,
    kAtomFloat,
    kAtomVector,
    kAtomColor,
    kAtomBool,
    kAtomIdent,
    kAtomCount,
};

// Takes the token when it comes next; nothing moves but white space otherwise.
bool FTakeToken(CExprScanner &scanner, int32_t itok)
{
    if (scanner.IPeekToken() != itok)
        return false;
    scanner.INextToken();
    return true;
}

} // namespace

SNode *CExpressionTree::PLeft(const SNode *pnode)
{
    return pnode && FKindHasLeft(pnode->kind) ? pnode->pnodeLeft : nullptr;
}

SNode *CExpressionTree::PRight(const SNode *pnode)
{
    return pnode && FKindHasRight(pnode->kind) ? pnode->pnodeRight : nullptr;
}

void CExpressionTree::FreeNode(SNode *pnode)
{
    if (!pnode)
        return;
    FreeNode(PLeft(pnode));
    FreeNode(PRight(pnode));
    pnode->~SNode();
    g_slotheapExpressionNode.Free(pnode);
}

void CExpressionTree::Release()
{
    FreeNode(m_pnodeRoot);
    m_pnodeRoot = nullptr;
    m_strSource = CStr();
    m_strError = CStr();
    m_ichError = -1;
}

int32_t CExpressionTree::IchCursor() const
{
    return int32_t(m_pscanner->m_pchCursor - m_pscanner->m_pchStart);
}

void CExpressionTree::ReportError(const char *pszMessage)
{
    m_strError = CStr(pszMessage);
    m_ichError = IchCursor();
}

SNode *CExpressionTree::PnodeNew(int32_t kind, int32_t ichStart, int32_t ichEnd)
{
    void *pv = g_slotheapExpressionNode.PvAlloc();
    if (!pv) {
        ReportError("Ran out of memory for expression tree nodes");
        return nullptr;
    }
    SNode *pnode = new (pv) SNode;
    pnode->pnodeLeft = nullptr;
    pnode->pnodeRight = nullptr;
    pnode->value = 0;
    pnode->ichStart = ichStart;
    pnode->ichEnd = ichEnd;
    pnode->kind = kind;
    pnode->pathCode = 0;
    return pnode;
}

SNode *CExpressionTree::PnodeBinary(int32_t kind, SNode *pnodeLeft, SNode *pnodeRight)
{
    int32_t ichStart = INT_MAX;
    int32_t ichEnd = INT_MIN;
    for (const SNode *pnode : {pnodeLeft, pnodeRight}) {
        if (!pnode)
            continue;
        ichStart = pnode->ichStart < ichStart ? pnode->ichStart : ichStart;
        ichEnd = pnode->ichEnd > ichEnd ? pnode->ichEnd : ichEnd;
    }
    SNode *pnode = PnodeNew(kind, ichStart, ichEnd);
    if (!pnode) {
        FreeNode(pnodeLeft);
        FreeNode(pnodeRight);
        return nullptr;
    }
    pnode->pnodeLeft = pnodeLeft;
    pnode->pnodeRight = pnodeRight;
    return pnode;
}

bool CExpressionTree::FParse(const CStr &strSource)
{
    m_strSource = strSource;
    CExprScanner scanner(m_strSource.Psz(), EXTOK_Count, g_apszExprToken);
    m_pscanner = &scanner;
    m_pnodeRoot = PnodeSequence();
    if (!FError() && !scanner.FAtEnd())
        ReportError("Garbage found after expression");
    m_pscanner = nullptr;
    AssignPathCodes(m_pnodeRoot, 0, 0);
    return !FError();
}

SNode *CExpressionTree::PnodeSequence()
{
    SNode *pnodeFirst = PnodeAssignment();
    if (!pnodeFirst)
        return nullptr;
    if (m_pscanner->IPeekToken() != EXTOK_Semicolon)
        return pnodeFirst;
    m_pscanner->INextToken();
    if (m_pscanner->FAtEnd())
        return pnodeFirst;
    SNode *pnodeRest = PnodeSequence();
    if (!pnodeRest) {
        FreeNode(pnodeFirst);
        return nullptr;
    }
    if (pnodeRest->kind != EXNODEK_Sequence) {
        pnodeRest = PnodeBinary(EXNODEK_Sequence, pnodeRest, nullptr);
        if (!pnodeRest) {
            FreeNode(pnodeFirst);
            return nullptr;
        }
    }
    return PnodeBinary(EXNODEK_Sequence, pnodeFirst, pnodeRest);
}

SNode *CExpressionTree::PnodeAssignment()
{
    const char *pchMark = m_pscanner->m_pchCursor;
    SNode *pnodePrimary = PnodePrimary();
    if (pnodePrimary && m_pscanner->FAtEnd())
        return pnodePrimary;
    if (pnodePrimary && m_pscanner->IPeekToken() == EXTOK_Assign) {
        m_pscanner->INextToken();
        SNode *pnodeRight = PnodeAssignment();
        if (!pnodeRight) {
            FreeNode(pnodePrimary);
            return nullptr;
        }
        return PnodeBinary(EXNODEK_Assign, pnodePrimary, pnodeRight);
    }
    // Not an assignment: the same text again as a comparison. Its own outcome decides, so the
    // first attempt's error does not stand.
    FreeNode(pnodePrimary);
    m_strError = CStr();
    m_ichError = -1;
    m_pscanner->m_pchCursor = pchMark;
    return PnodeComparison();
}

SNode *CExpressionTree::PnodeComparison()
{
    SNode *pnodeLeft = PnodeAdditive();
    if (!pnodeLeft)
        return nullptr;
    int32_t kind = KindOfComparisonToken(m_pscanner->IPeekToken());
    if (kind < 0)
        return pnodeLeft;
    m_pscanner->INextToken();
    SNode *pnodeRight = PnodeAdditive();
    if (!pnodeRight) {
        FreeNode(pnodeLeft);
        return nullptr;
    }
    return PnodeBinary(kind, pnodeLeft, pnodeRight);
}

SNode *CExpressionTree::PnodeAdditive()
{
    return PnodeLeftAssociative(EXTOK_Plus, EXNODEK_Add, EXTOK_Minus, EXNODEK_Sub,
                                &CExpressionTree::PnodeMultiplicative);
}

SNode *CExpressionTree::PnodeMultiplicative()
{
    return PnodeLeftAssociative(EXTOK_Star, EXNODEK_Mul, EXTOK_Slash, EXNODEK_Div,
                                &CExpressionTree::PnodeUnary);
}

SNode *CExpressionTree::PnodeLeftAssociative(int32_t itokA, int32_t kindA, int32_t itokB, int32_t kindB,
                                             SNode *(CExpressionTree::*pfnOperand)())
{
    SNode *pnodeLeft = (this->*pfnOperand)();
    while (pnodeLeft) {
        int32_t itok = m_pscanner->IPeekToken();
        if (itok != itokA && itok != itokB)
            break;
        m_pscanner->INextToken();
        SNode *pnodeRight = (this->*pfnOperand)();
        if (!pnodeRight) {
            FreeNode(pnodeLeft);
            return nullptr;
        }
        pnodeLeft = PnodeBinary(itok == itokA ? kindA : kindB, pnodeLeft, pnodeRight);
    }
    return pnodeLeft;
}

SNode *CExpressionTree::PnodeUnary()
{
    if (m_pscanner->IPeekToken() != EXTOK_Minus)
        return PnodePrimary();
    // A literal first, so that '-5' and '-2.5' are negative numbers.
    const char *pchMinus = m_pscanner->m_pchCursor;
    if (SNode *pnodeLiteral = PnodePrimary())
        return pnodeLiteral;
    m_strError = CStr();
    m_ichError = -1;
    m_pscanner->m_pchCursor = pchMinus;
    m_pscanner->INextToken();
    SNode *pnodeOperand = PnodePrimary();
    if (!pnodeOperand)
        return nullptr;
    SNode *pnode = PnodeBinary(EXNODEK_Negate, pnodeOperand, nullptr);
    if (pnode)
        pnode->ichStart = int32_t(pchMinus - m_pscanner->m_pchStart);
    return pnode;
}

SNode *CExpressionTree::PnodeAtom()
{
    CExprScanner &scanner = *m_pscanner;
    const char *pchStart = scanner.m_pchCursor;
    int32_t n = 0;
    float fl = 0.0f;
    float afl[kcComponentMax] = {};
    int32_t cfl = 0;
    uint32_t rgba = 0;
    auto readAtom = [&](int32_t iatom) -> bool {
        scanner.m_pchCursor = pchStart;
        switch (iatom) {
        case kAtomInt:
            return scanner.FReadInt(&n, false);
        case kAtomFloat:
            return scanner.FReadFloat(&fl, false);
        case kAtomVector:
            return scanner.FReadFloats(kcComponentMin, kcComponentMax, afl, &cfl);
        case kAtomColor:
            return scanner.FReadColor(&rgba, false);
        case kAtomBool: {
            int32_t itok = scanner.INextToken();
            n = itok == EXTOK_True ? 1 : 0;
            return itok == EXTOK_True || itok == EXTOK_False;
        }
        default:
            return false;
        }
    };
    int32_t iatomBest = -1;
    int64_t cchBest = 0;
    CStr strIdent;
    for (int32_t iatom = 0; iatom < kAtomCount; ++iatom) {
        bool fRead;
        if (iatom == kAtomIdent) {
            scanner.m_pchCursor = pchStart;
            strIdent = scanner.StrReadIdentifier();
            fRead = !strIdent.FEmpty();
        } else {
            fRead = readAtom(iatom);
        }
        int64_t cch = scanner.m_pchCursor - pchStart;
        if (fRead && cch > cchBest) {
            iatomBest = iatom;
            cchBest = cch;
        }
    }
    scanner.m_pchCursor = pchStart;
    if (iatomBest < 0) {
        ReportError("Expected atom");
        return nullptr;
    }
    if (iatomBest == kAtomIdent)
        scanner.m_pchCursor = pchStart + cchBest;
    else
        readAtom(iatomBest);
    static constexpr int32_t s_akind[kAtomCount] = {EXNODEK_Int,   EXNODEK_Float, EXNODEK_Vector,
                                                    EXNODEK_Color, EXNODEK_Bool,  EXNODEK_Ident};
    const int32_t ichStart = int32_t(pchStart - scanner.m_pchStart);
    SNode *pnode = PnodeNew(s_akind[iatomBest], ichStart, IchCursor());
    if (!pnode)
        return nullptr;
    switch (iatomBest) {
    case kAtomInt:
        pnode->n = n;
        break;
    case kAtomFloat:
        pnode->fl = fl;
        break;
    case kAtomVector:
        for (int32_t i = 0; i < cfl; ++i)
            pnode->afl[i] = afl[i];
        pnode->value = uint32_t(cfl);
        break;
    case kAtomColor:
        pnode->rgba = rgba;
        break;
    case kAtomBool:
        pnode->b = uint8_t(n);
        break;
    default:
        pnode->str = strIdent;
        break;
    }
    return pnode;
}

SNode *CExpressionTree::PnodePrimary()
{
    CExprScanner &scanner = *m_pscanner;
    if (scanner.FAtEnd()) {
        ReportError("Unexpected end of expression when looking for primary");
        return nullptr;
    }
    const int32_t ichStart = IchCursor();
    SNode *pnode = nullptr;
    int32_t itok = scanner.IPeekToken();
    if (itok == EXTOK_OpenParen) {
        scanner.INextToken();
        pnode = PnodeAssignment();
        if (!pnode)
            return nullptr;
        if (!FTakeToken(scanner, EXTOK_CloseParen)) {
            ReportError("Expected ')' to end sub-expression");
            FreeNode(pnode);
            return nullptr;
        }
        pnode->ichStart = ichStart;
    } else if (itok == EXTOK_OpenBracket) {
        scanner.INextToken();
        SNode *pnodeList = nullptr;
        if (!FParseList(&pnodeList))
            return nullptr;
        if (!FTakeToken(scanner, EXTOK_CloseBracket)) {
            ReportError("Expected ']' to end range");
            FreeNode(pnodeList);
            return nullptr;
        }
        // A lone vector literal inside brackets is the list of its components.
        if (pnodeList && !pnodeList->pnodeRight && pnodeList->pnodeLeft->kind == EXNODEK_Vector) {
            SNode *pnodeVector = pnodeList->pnodeLeft;
            SNode *pnodeComponents = nullptr;
            for (int32_t i = int32_t(pnodeVector->value) - 1; i >= 0; --i) {
                SNode *pnodeFloat = PnodeNew(EXNODEK_Float, pnodeVector->ichStart, pnodeVector->ichEnd);
                if (!pnodeFloat) {
                    FreeNode(pnodeComponents);
                    FreeNode(pnodeList);
                    return nullptr;
                }
                pnodeFloat->fl = pnodeVector->afl[i];
                pnodeComponents = PnodeBinary(EXNODEK_List, pnodeFloat, pnodeComponents);
                if (!pnodeComponents) {
                    FreeNode(pnodeList);
                    return nullptr;
                }
            }
            FreeNode(pnodeList);
            pnodeList = pnodeComponents;
        }
        pnode = PnodeNew(EXNODEK_Range, ichStart, ichStart);
        if (!pnode) {
            FreeNode(pnodeList);
            return nullptr;
        }
        pnode->pnodeLeft = pnodeList;
    } else {
        pnode = PnodeAtom();
        if (!pnode)
            return nullptr;
    }
    pnode->ichEnd = IchCursor();

    for (;;) {
        itok = scanner.IPeekToken();
        if (itok == EXTOK_Dot) {
            scanner.INextToken();
            const int32_t ichName = IchCursor();
            CStr strName = scanner.StrReadIdentifier();
            if (strName.FEmpty()) {
                ReportError("Expected identifier after '.'");
                FreeNode(pnode);
                return nullptr;
            }
            SNode *pnodeName = PnodeNew(EXNODEK_Ident, ichName, IchCursor());
            if (!pnodeName) {
                FreeNode(pnode);
                return nullptr;
            }
            pnodeName->str = strName;
            pnode = PnodeBinary(EXNODEK_Member, pnode, pnodeName);
        } else if (itok == EXTOK_OpenParen) {
            scanner.INextToken();
            SNode *pnodeArgs = nullptr;
            if (!FParseList(&pnodeArgs)) {
                FreeNode(pnode);
                return nullptr;
            }
            if (!FTakeToken(scanner, EXTOK_CloseParen)) {
                ReportError("Expected ')' to end arglist; maybe missing commas between function arguments?");
                FreeNode(pnodeArgs);
                FreeNode(pnode);
                return nullptr;
            }
            pnode = PnodeBinary(EXNODEK_Call, pnode, pnodeArgs);
        } else if (itok == EXTOK_OpenBracket) {
            scanner.INextToken();
            SNode *pnodeIndex = PnodeAssignment();
            if (!pnodeIndex) {
                FreeNode(pnode);
                return nullptr;
            }
            if (!FTakeToken(scanner, EXTOK_CloseBracket)) {
                ReportError("Expected ']' to end array index");
                FreeNode(pnodeIndex);
                FreeNode(pnode);
                return nullptr;
            }
            pnode = PnodeBinary(EXNODEK_Index, pnode, pnodeIndex);
        } else {
            return pnode;
        }
        if (!pnode)
            return nullptr;
    }
}

// An empty list is null; false when a part failed. The result, not the error text, tells
// failure: an earlier attempt's message may still stand while a later one succeeds.
bool CExpressionTree::FParseList(SNode **ppnode)
{
    *ppnode = nullptr;
    int32_t itok = m_pscanner->IPeekToken();
    if (itok == EXTOK_CloseParen || itok == EXTOK_CloseBracket)
        return true;
    SNode *pnodeElement = PnodeAssignment();
    if (!pnodeElement)
        return false;
    SNode *pnodeRest = nullptr;
    if (m_pscanner->IPeekToken() == EXTOK_Comma) {
        m_pscanner->INextToken();
        if (!FParseList(&pnodeRest)) {
            FreeNode(pnodeElement);
            return false;
        }
    }
    *ppnode = PnodeBinary(EXNODEK_List, pnodeElement, pnodeRest);
    return *ppnode != nullptr;
}
