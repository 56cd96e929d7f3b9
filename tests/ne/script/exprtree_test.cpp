#include "ne/core/slotheap.h"
#include "ne/script/exprscanner.h"
#include "ne/script/exprtree.h"
#include "ne/script/slotheaps.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using SNode = CExpressionTree::SNode;

const char *PszKind(int32_t kind)
{
    static const char *const s_apsz[] = {
        "Assign", "Less",  "Greater", "GreaterEqual", "LessEqual", "Equal", "NotEqual", "In",      "NotIn",
        "Add",    "Sub",   "Mul",     "Div",          "Negate",    "Int",   "Float",    "Vector",  "Color",
        "Bool",   "Ident", "Member",  "Index",        "Call",      "List",  "Range",    "Sequence"};
    return s_apsz[kind];
}

std::string StrNum(float fl)
{
    char ach[32];
    std::snprintf(ach, sizeof(ach), "%g", double(fl));
    return ach;
}

// A compact dump: Kind(children) for inner nodes, Kind(value) for leaves, null for a missing child.
std::string StrDump(const SNode *pnode)
{
    if (!pnode)
        return "null";
    std::string str = PszKind(pnode->kind);
    switch (pnode->kind) {
    case EXNODEK_Int:
        return str + "(" + std::to_string(pnode->n) + ")";
    case EXNODEK_Float:
        return str + "(" + StrNum(pnode->fl) + ")";
    case EXNODEK_Bool:
        return str + "(" + std::to_string(pnode->b) + ")";
    case EXNODEK_Ident:
        return str + "(" + pnode->str.Psz() + ")";
    case EXNODEK_Color: {
        char ach[16];
        std::snprintf(ach, sizeof(ach), "%08x", pnode->rgba);
        return str + "(" + ach + ")";
    }
    case EXNODEK_Vector: {
        str += "(";
        for (uint32_t i = 0; i < pnode->value; ++i)
            str += (i ? "," : "") + StrNum(pnode->afl[i]);
        return str + ")";
    }
    default:
        break;
    }
    const SNode *pnodeLeft = CExpressionTree::PLeft(pnode);
    const bool fRight = pnode->kind != EXNODEK_Negate && pnode->kind != EXNODEK_Range;
    str += "(" + StrDump(pnodeLeft);
    if (fRight)
        str += ", " + StrDump(CExpressionTree::PRight(pnode));
    return str + ")";
}

struct SParseCase
{
    const char *pszName;
    const char *pszText;
    const char *pszExpected; // the tree dump, or the error message
};

class ExpressionParse : public testing::TestWithParam<SParseCase>
{
};

TEST_P(ExpressionParse, GivesTreeOrMessage)
{
    const SParseCase &c = GetParam();
    CExpressionTree tree;
    bool fOk = tree.FParse(CStr(c.pszText));
    std::string strGot = fOk ? StrDump(tree.m_pnodeRoot) : std::string(tree.m_strError.Psz());
    EXPECT_EQ(strGot, c.pszExpected) << "text: '" << c.pszText << "'";
    EXPECT_EQ(fOk, tree.m_ichError == -1);
}

constexpr const char *kpszEnd = "Unexpected end of expression when looking for primary";
constexpr const char *kpszGarbage = "Garbage found after expression";
constexpr const char *kpszArglist =
    "Expected ')' to end arglist; maybe missing commas between function arguments?";

const SParseCase s_aparse[] = {
    {"Empty", "", kpszEnd},
    {"Blank", "   ", kpszEnd},
    {"Ident", "x", "Ident(x)"},
    {"Member", "X.Y", "Member(Ident(X), Ident(Y))"},
    {"MemberSpaceAfterDot", "X. Y", "Expected identifier after '.'"},
    {"CallEmpty", "f()", "Call(Ident(f), null)"},
    {"CallTwo", "f(a, b)", "Call(Ident(f), List(Ident(a), List(Ident(b), null)))"},
    {"CallVector", "f(1 2)", "Call(Ident(f), List(Vector(1,2), null))"},
    {"CallMissingComma", "f(a b)", kpszArglist},
    {"Precedence", "1 + 2 * 3", "Add(Int(1), Mul(Int(2), Int(3)))"},
    {"LeftAssociative", "8 - 2 - 1", "Sub(Sub(Int(8), Int(2)), Int(1))"},
    {"AssignRight", "a = b = c", "Assign(Ident(a), Assign(Ident(b), Ident(c)))"},
    {"TwoComparisons", "a < b < c", kpszGarbage},
    {"TopLevelComma", "a, b", kpszGarbage},
    {"NegativeLiteral", "-5", "Int(-5)"},
    {"NegativeFloat", "-2.5", "Float(-2.5)"},
    {"NegateSpaced", "- 5", "Negate(Int(5))"},
    {"NegateIdent", "-x", "Negate(Ident(x))"},
    {"DoubleMinus", "--x", "Expected atom"},
    {"RangeEmpty", "[]", "Range(null)"},
    {"RangeVector", "[1 2 3]", "Range(List(Float(1), List(Float(2), List(Float(3), null))))"},
    {"RangeFiveFloats", "[1 2 3 4 5]", "Expected ']' to end range"},
    {"ColorGrey", "#808080", "Color(ff808080)"},
    {"ColorShortGrey", "#80", "Color(ff808080)"},
    {"ColorEightDigits", "FF808080", "Color(ff808080)"},
    {"ColorHexPrefix", "0xFF808080", "Color(ff808080)"},
    {"ColorRgba", "#10203040", "Color(40302010)"},
    {"FourHexDigitsNoColor", "#8080", "Expected atom"},
    {"SixDigitsIsInt", "808080", "Int(808080)"},
    {"Pi", "pi", "Float(3.14159)"},
    {"IntMax", "INT_MAX", "Int(2147483647)"},
    {"True", "true", "Bool(1)"},
    {"TrueCaps", "TRUE", "Bool(1)"},
    {"TrueXIsIdent", "trueX", "Ident(trueX)"},
    {"In", "x in y", "In(Ident(x), Ident(y))"},
    {"NotIn", "x not_in y", "NotIn(Ident(x), Ident(y))"},
    {"SequenceTrailing", "a;", "Ident(a)"},
    {"SequenceTwo", "a;b;", "Sequence(Ident(a), Sequence(Ident(b), null))"},
    {"SequenceNoTrailing", "a;b", "Sequence(Ident(a), Sequence(Ident(b), null))"},
    {"ExponentOnly", "e5", "Float(0)"},
    {"ExponentNoDigits", "5e", "Float(5)"},
    {"FloatBeatsInt", "5.0", "Float(5)"},
    {"Index", "a[1]", "Index(Ident(a), Int(1))"},
    {"IndexUnclosed", "a[1", "Expected ']' to end array index"},
    {"Parens", "(a + b) * c", "Mul(Add(Ident(a), Ident(b)), Ident(c))"},
    {"ParensUnclosed", "(a", "Expected ')' to end sub-expression"},
    {"EnumMember", "WINK.Transition", "Member(Ident(WINK), Ident(Transition))"},
    {"IdentWithColonAndDigits", "@a:b_2", "Ident(@a:b_2)"},
    {"TwoQuotesNoIdent", "''a", "Expected atom"},
    // Numbers beyond 32 bits are no int; the float reader still takes them.
    {"IntOutOfRangeIsFloat", "3000000000", "Float(3e+09)"},
    {"IntMinIsInt", "-2147483648", "Int(-2147483648)"},
    {"LongMantissa", "123456789012345678901", "Float(1.23457e+20)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpressionParse, testing::ValuesIn(s_aparse),
                         [](const testing::TestParamInfo<SParseCase> &info) { return info.param.pszName; });

TEST(ExpressionTree, SpansCoverChildrenAndBrackets)
{
    CExpressionTree tree;
    ASSERT_TRUE(tree.FParse(CStr("  f(a, bb) ")));
    const SNode *pnodeCall = tree.m_pnodeRoot;
    EXPECT_EQ(pnodeCall->ichStart, 2);
    EXPECT_EQ(pnodeCall->ichEnd, 9); // the children's span: ‘f(a, bb’
    const SNode *pnodeNeg = nullptr;
    CExpressionTree tree2;
    ASSERT_TRUE(tree2.FParse(CStr("- (x)")));
    pnodeNeg = tree2.m_pnodeRoot;
    EXPECT_EQ(pnodeNeg->kind, EXNODEK_Negate);
    EXPECT_EQ(pnodeNeg->ichStart, 0);
    EXPECT_EQ(pnodeNeg->ichEnd, 5);
    EXPECT_EQ(CExpressionTree::PLeft(pnodeNeg)->ichStart, 2); // moved to the "("
}

TEST(ExpressionTree, PathCodesFollowRightNestedLists)
{
    CExpressionTree tree;
    ASSERT_TRUE(tree.FParse(CStr("f(a, b, c)")));
    const SNode *pnodeList = CExpressionTree::PRight(tree.m_pnodeRoot);
    EXPECT_EQ(tree.m_pnodeRoot->pathCode, 0u);
    // Element k of the argument list: the call's right (2^0), then k right steps.
    uint64_t codeExpected = 1;
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(CExpressionTree::PLeft(pnodeList)->pathCode, codeExpected) << k;
        codeExpected += uint64_t(1) << (k + 1);
        pnodeList = CExpressionTree::PRight(pnodeList);
    }
}

TEST(ExpressionTree, ErrorOffsetIsCursorAndReleaseResets)
{
    CExpressionTree tree;
    EXPECT_FALSE(tree.FParse(CStr("f(a b)")));
    EXPECT_EQ(tree.m_ichError, 4);
    tree.Release();
    EXPECT_EQ(tree.m_pnodeRoot, nullptr);
    EXPECT_TRUE(tree.m_strError.FEmpty());
    EXPECT_EQ(tree.m_ichError, -1);
}

TEST(ExpressionTree, FailedParsesReturnEveryNode)
{
    const char *const apszText[] = {"f(a, b c)", "(a + [1, 2", "x.y.z(1,", "a = b = (c"};
    const int cUsed = g_slotheapExpressionNode.m_cSlotUsed;
    for (const char *psz : apszText) {
        CExpressionTree tree;
        EXPECT_FALSE(tree.FParse(CStr(psz))) << psz;
        tree.Release();
        EXPECT_EQ(g_slotheapExpressionNode.m_cSlotUsed, cUsed) << psz;
    }
    CExpressionTree tree;
    ASSERT_TRUE(tree.FParse(CStr("or(a, b, not(c))")));
    tree.Release();
    EXPECT_EQ(g_slotheapExpressionNode.m_cSlotUsed, cUsed);
}

struct SReaderCase
{
    const char *pszName;
    const char *pszText;
    const char *pszMessage;
};

TEST(ExprScanner, ReportingReadersFormatTheirMessagesOnce)
{
    const char *const apszToken[] = {"x"};
    CExprScanner scanner("  zzz", 1, apszToken);
    int32_t n = 0;
    EXPECT_FALSE(scanner.FReadInt(&n, true));
    EXPECT_STREQ(scanner.m_strError.Psz(), "expected integer, found zzz");
    float fl = 0;
    EXPECT_FALSE(scanner.FReadFloat(&fl, true));
    EXPECT_STREQ(scanner.m_strError.Psz(), "expected integer, found zzz"); // the first stays

    CExprScanner scannerColor("#8080", 1, apszToken);
    uint32_t rgba = 0;
    EXPECT_FALSE(scannerColor.FReadColor(&rgba, true));
    EXPECT_STREQ(scannerColor.m_strError.Psz(),
                 "expected AABBGGRR, 0xAABBGGRR, #GG, #RRGGBB, or #RRGGBBAA; found #8080");
}

TEST(ExprScanner, IntBeyond32BitsIsRefusedNotWrapped)
{
    const char *const apszToken[] = {"x"};
    for (const char *psz : {"2147483648", "-2147483649", "99999999999999999999"}) {
        CExprScanner scanner(psz, 1, apszToken);
        int32_t n = 7;
        EXPECT_FALSE(scanner.FReadInt(&n, false)) << psz;
        EXPECT_EQ(n, 7);
    }
}

} // namespace
