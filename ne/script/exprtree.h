#pragma once

#include "ne/core/str.h"

#include <cstdint>

class CExprScanner;

// Node kinds of a condition expression tree.
enum exnodek : int32_t
{
    EXNODEK_Assign = 0,
    EXNODEK_Less = 1,
    EXNODEK_Greater = 2,
    EXNODEK_GreaterEqual = 3,
    EXNODEK_LessEqual = 4,
    EXNODEK_Equal = 5,
    EXNODEK_NotEqual = 6,
    EXNODEK_In = 7,
    EXNODEK_NotIn = 8,
    EXNODEK_Add = 9,
    EXNODEK_Sub = 10,
    EXNODEK_Mul = 11,
    EXNODEK_Div = 12,
    EXNODEK_Negate = 13,
    EXNODEK_Int = 14,
    EXNODEK_Float = 15,
    EXNODEK_Vector = 16,
    EXNODEK_Color = 17,
    EXNODEK_Bool = 18,
    EXNODEK_Ident = 19,
    EXNODEK_Member = 20,
    EXNODEK_Index = 21,
    EXNODEK_Call = 22,
    EXNODEK_List = 23,
    EXNODEK_Range = 24,
    EXNODEK_Sequence = 25,
};

// The tree of one parsed condition text. Nodes come from the shared node heap, which has no
// lock: trees are parsed and released on the main thread only.
class CExpressionTree
{
public:
    struct SNode
    {
        // A leaf keeps its literal where the children would be: int32, float32, up to four
        // float32 (count in value), a colour uint32 or a bool byte.
        union {
            struct
            {
                SNode *pnodeLeft;
                SNode *pnodeRight;
            };
            int32_t n;
            float fl;
            float afl[4];
            uint32_t rgba; // 0xAABBGGRR
            uint8_t b;
        };
        CStr str;          // the name of an identifier; empty for every other kind
        uint32_t value;    // component count of a vector literal
        int32_t ichStart;  // first byte of the construct in the source
        int32_t ichEnd;    // just past its last byte
        int32_t kind;      // exnodek
        uint64_t pathCode; // filled after parsing
    };
    static_assert(sizeof(SNode) == 48);

    CExpressionTree() = default;
    ~CExpressionTree() { Release(); }
    CExpressionTree(const CExpressionTree &) = delete;
    CExpressionTree &operator=(const CExpressionTree &) = delete;

    // Frees the whole tree and clears source, error and error offset. A tree is released
    // before it is parsed again.
    void Release();
    // True when no error was reported; on false the message is in m_strError and m_pnodeRoot
    // may hold a partial tree.
    bool FParse(const CStr &strSource);

    // Null when the node's kind has no such child.
    static SNode *PLeft(const SNode *pnode);
    static SNode *PRight(const SNode *pnode);

    SNode *m_pnodeRoot = nullptr;
    CExprScanner *m_pscanner = nullptr; // only while a parse runs
    CStr m_strSource;
    CStr m_strError;
    int32_t m_ichError = -1;

private:
    SNode *PnodeNew(int32_t kind, int32_t ichStart, int32_t ichEnd);
    static void FreeNode(SNode *pnode);
    void ReportError(const char *pszMessage);
    bool FError() const { return !m_strError.FEmpty(); }
    int32_t IchCursor() const;
    // Nodes built from two children span from the smaller start to the larger end.
    SNode *PnodeBinary(int32_t kind, SNode *pnodeLeft, SNode *pnodeRight);

    SNode *PnodeSequence();
    SNode *PnodeAssignment();
    SNode *PnodeComparison();
    SNode *PnodeAdditive();
    SNode *PnodeMultiplicative();
    // Operands joined to the left by either of two operator tokens.
    SNode *PnodeLeftAssociative(int32_t itokA, int32_t kindA, int32_t itokB, int32_t kindB,
                                SNode *(CExpressionTree::*pfnOperand)());
    SNode *PnodeUnary();
    SNode *PnodePrimary();
    SNode *PnodeAtom();
    bool FParseList(SNode **ppnode);
};
