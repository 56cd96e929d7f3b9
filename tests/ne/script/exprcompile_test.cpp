#include "ne/anim/animset.h"
#include "ne/character/step.h"
#include "ne/core/hashname.h"
#include "ne/damage/damageinfo.h"
#include "ne/reflect/enumreflect.h"
#include "ne/script/exprcode.h"
#include "ne/script/exprdialect1.h"
#include "ne/script/exprdialect23.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The program as text: literals as Type(value), function codes as numbers.
std::string StrProgram(const SExprDialect &dialect, const uint8_t *pb, int32_t cb)
{
    std::string str;
    int32_t ib = 0;
    while (ib < cb) {
        ib = (ib + 3) & ~3;
        int32_t code;
        std::memcpy(&code, pb + ib, 4);
        ib += 4;
        if (!str.empty())
            str += " ";
        if (code >= 256) {
            str += std::to_string(code);
            continue;
        }
        str += dialect.atype[code].pszName;
        if (code == kexprtypeBool) {
            str += "(" + std::to_string(pb[ib++]) + ")";
        } else if (code == kexprtypeOid) {
            ib = (ib + 7) & ~7;
            uint64_t oid;
            std::memcpy(&oid, pb + ib, 8);
            ib += 8;
            str += "(" + std::to_string(oid) + ")";
        } else {
            ib = (ib + 3) & ~3;
            int32_t n;
            std::memcpy(&n, pb + ib, 4);
            ib += 4;
            str += "(" + std::to_string(n) + ")";
        }
    }
    return str;
}

std::string StrHash(const char *psz)
{
    return std::to_string(uint64_t(HashName(psz)));
}

std::string StrEnum(const char *pszTag, const char *pszValue)
{
    int32_t type = -1;
    int32_t value = -1;
    EXPECT_TRUE(FTypeIdFromTag(pszTag, &type));
    EXPECT_TRUE(FEnumValueFromNameAnyType(pszValue, type, &value)) << pszTag << "." << pszValue;
    return std::to_string(value);
}

enum
{
    kDialect1Single,
    kDialect1Pair,
    kDialect2,
    kDialect3,
};

std::unique_ptr<CExprContext> PctxNew(int dialect)
{
    switch (dialect) {
    case kDialect1Single:
        return std::make_unique<CExprDialect1Ctx>();
    case kDialect1Pair:
        return std::make_unique<CExprDialect1Ctx>(-1, nullptr, nullptr);
    case kDialect2:
        return std::make_unique<CExprDialect2Ctx>(nullptr, nullptr);
    default:
        return std::make_unique<CExprDialect3Ctx>(-1, nullptr, nullptr);
    }
}

struct SCodeCase
{
    const char *pszName;
    int dialect;
    const char *pszText;
    std::string strExpected;
};

class ExpressionCompile : public testing::TestWithParam<SCodeCase>
{
};

TEST_P(ExpressionCompile, WritesCodeSequence)
{
    const SCodeCase &c = GetParam();
    std::unique_ptr<CExprContext> pctx = PctxNew(c.dialect);
    CExprProgram prog;
    CStr strError;
    ASSERT_TRUE(pctx->FCompileText(kexprtypeBool, CStr(c.pszText), &strError, &prog)) << strError.Psz();
    EXPECT_EQ(StrProgram(*pctx->m_pdialect, prog.Pb(), prog.Cb()), c.strExpected);
    EXPECT_TRUE(FVerifyExprProgram(pctx->m_pdialect, prog.Pb(), prog.Cb()));
}

const std::string s_strTransition = "Wink(" + StrEnum("WINK", "Transition") + ")";

const SCodeCase s_acode[] = {
    {"AndEmpty", kDialect1Single, "and()", "Int(0) 259"},
    {"AnyAttackSingle", kDialect1Single, "AnyAttack",
     "Oid(" + StrHash("AnyAttack") + ") " + s_strTransition + " 264"},
    {"AnyAttackPair", kDialect1Pair, "AnyAttack",
     "Oid(" + StrHash("AnyAttack") + ") " + s_strTransition + " 262"},
    {"TargetIsDying", kDialect1Pair, "target(is_dying())", "269 276"},
    {"TargetWindow", kDialect1Pair, "target(AnyAttack)",
     "Oid(" + StrHash("AnyAttack") + ") " + s_strTransition + " 263 276"},
    {"UnpackOidSecondFirst", kDialect1Single, "is_in_anim_window(WINK.Transition, unpack_oid(1, 2))",
     "Int(2) Int(1) 263 " + s_strTransition + " 264"},
    {"SekAsCondition", kDialect1Single, "SEK.Burning", "Sek(" + StrEnum("SEK", "Burning") + ") 265"},
    {"GrfsekFromFsek", kDialect1Single, "GRFSEK.Burning", "Grfsek(" + StrEnum("FSEK", "Burning") + ") 269"},
    {"OrList", kDialect1Single, "or(true, false)", "Bool(0) Bool(1) Int(2) 260"},
    {"HeavyIsDamageTag", kDialect2, "Heavy", "Oid(" + StrHash("Heavy") + ") 260"},
    {"OutkAsCondition", kDialect3, "OUTK.Kill", "Outk(" + StrEnum("OUTK", "Kill") + ") 263"},
    {"IsOutkSameCode", kDialect3, "is_outk(OUTK.Kill)", "Outk(" + StrEnum("OUTK", "Kill") + ") 263"},
    {"Dialect3WindowCoerce", kDialect3, "AnyAttack",
     "Oid(" + StrHash("AnyAttack") + ") " + s_strTransition + " 259"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpressionCompile, testing::ValuesIn(s_acode),
                         [](const testing::TestParamInfo<SCodeCase> &info) { return info.param.pszName; });

struct SErrorCase
{
    const char *pszName;
    int dialect;
    const char *pszText;
    const char *pszError;
};

class ExpressionCompileError : public testing::TestWithParam<SErrorCase>
{
};

TEST_P(ExpressionCompileError, FailsWithFormattedMessage)
{
    const SErrorCase &c = GetParam();
    std::unique_ptr<CExprContext> pctx = PctxNew(c.dialect);
    CExprProgram prog;
    CStr strError;
    EXPECT_FALSE(pctx->FCompileText(kexprtypeBool, CStr(c.pszText), &strError, &prog));
    EXPECT_STREQ(strError.Psz(), c.pszError);
}

const SErrorCase s_aerror[] = {
    {"Add", kDialect1Single, "1 + 2", "Couldn't compile expression at \" | 1 + 2 | \""},
    {"ThreePartMember", kDialect1Single, "X.Y.Z", "Couldn't compile expression at \" | X.Y.Z | \""},
    {"UnknownFunction", kDialect1Single, "foo(1)", "Unknown function \"foo\" at \" | foo(1 | )\""},
    {"UnknownValue", kDialect1Single, "SEK.Nope",
     "Couldn't find value \"Nope\" for enum SEK at \" | SEK.Nope | \""},
    {"UnknownPrefix", kDialect1Single, "NOPE.Value",
     "Unknown enumerated type \"NOPE\" at \" | NOPE.Value | \""},
    {"ArgsToNoArgs", kDialect1Single, "is_dying(1)",
     "Too many arguments to function at \"is_dying( | 1 | )\""},
    {"IntToSek", kDialect1Single, "has_status_effect(1)",
     "Couldn't coerce type Int to Sek at \" | has_status_effect(1) | \""},
    {"ArchkToOutk", kDialect3, "is_outk(ARCHK.Spearman)",
     "Couldn't coerce type Archk to Outk at \" | is_outk(ARCHK.Spearman) | \""},
    {"WinkAlone", kDialect2, "WINK.Transition",
     "Couldn't coerce type Wink to Bool at \" | WINK.Transition | \""},
    {"MissingArgument", kDialect1Pair, "is_in_anim_window(WINK.Transition)",
     "Expected expression with type Oid at \" | is_in_anim_window(WINK.Tr... | \""},
    {"ParseError", kDialect1Single, "f(a b)",
     "Couldn't parse expression \"f(a b)\": Expected ')' to end arglist; maybe missing commas between "
     "function "
     "arguments?"},
    {"TargetOnlyInPair", kDialect1Single, "target(is_dying())",
     "Unknown function \"target\" at \" | target(is_dying | ())\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpressionCompileError, testing::ValuesIn(s_aerror),
                         [](const testing::TestParamInfo<SErrorCase> &info) { return info.param.pszName; });

TEST(ExpressionCompile, BoolListTakesSixteenNotSeventeen)
{
    std::string strArgs = "true";
    for (int i = 1; i < 16; ++i)
        strArgs += ", false";
    CExprDialect1Ctx ctx;
    CExprProgram prog;
    CStr strError;
    EXPECT_TRUE(ctx.FCompileText(kexprtypeBool, CStr(("or(" + strArgs + ")").c_str()), &strError, &prog));
    EXPECT_TRUE(FRunProgram(&ctx, prog.Pb(), prog.Cb(), 0));
    CExprProgram prog17;
    EXPECT_FALSE(
        ctx.FCompileText(kexprtypeBool, CStr(("or(" + strArgs + ", true)").c_str()), &strError, &prog17));
    EXPECT_EQ(std::string(strError.Psz()).rfind("Too many bool arguments (max 16) at", 0), 0u)
        << strError.Psz();
}

TEST(ExpressionCompile, BooleanCombinatorsRun)
{
    const struct
    {
        const char *pszText;
        bool fExpected;
    } acase[] = {
        {"and()", true},
        {"or()", false},
        {"all()", true},
        {"none()", true},
        {"and(true, false)", false},
        {"any(false, true)", true},
        {"none(false, true)", false},
        {"not(false)", true},
        {"or(false, not(and(true, false)))", true},
    };
    for (const auto &c : acase) {
        CExprDialect1Ctx ctx;
        CExprProgram prog;
        CStr strError;
        ASSERT_TRUE(ctx.FCompileText(kexprtypeBool, CStr(c.pszText), &strError, &prog)) << strError.Psz();
        EXPECT_EQ(FRunProgram(&ctx, prog.Pb(), prog.Cb(), 0), c.fExpected) << c.pszText;
    }
}

TEST(ExpressionCompile, FixedTextsOfTheSkillsCompileToWindowTests)
{
    const char *const apszText[] = {
        "AnyAttack",
        "AnyMove",
        "or(AnyAttack, AnyCancel)",
        "or(AnyAttack, AnyMountedAttack)",
        "or(AnyAttack, AnyDfa, AnyJumpAttack)",
        "or(AnyAttack, AnyCancel, AnyDash)",
        "or(AnyAttack, AnyCancel, AnyDash, AnySlide)",
        "or(AnyAttack, AnyCancel, AnyDash, AlwaysAllowDash)",
        "or(AnyMove, AnyJump)",
        "or(AnyMove, AnyWalk)",
        "or(AnyMove, AnyJog)",
        "or(AnyMove, AnyCrouch)",
        "or(AnyMove, AnyRun)",
        "or(AnyMove, AnyJump, AnyWalk, AnyJog, AnyCrouch, AnyRun)",
    };
    for (const char *psz : apszText) {
        CExprDialect1Ctx ctx;
        CExprProgram prog;
        CStr strError;
        ASSERT_TRUE(ctx.FCompileText(kexprtypeBool, CStr(psz), &strError, &prog))
            << psz << ": " << strError.Psz();
        std::string str = StrProgram(g_exprdialect1Single, prog.Pb(), prog.Cb());
        size_t cTest = 0;
        for (size_t ich = str.find(" 264"); ich != std::string::npos; ich = str.find(" 264", ich + 1))
            ++cTest;
        EXPECT_GE(cTest, 1u) << psz;
        EXPECT_EQ(str.find("Transition"), std::string::npos);
    }
}

struct SFormatCase
{
    const char *pszName;
    int32_t cchText;
    int32_t ichStart;
    int32_t ichEnd;
    const char *pszExpected;
};

class ExpressionFormatError : public testing::TestWithParam<SFormatCase>
{
};

TEST_P(ExpressionFormatError, ShowsTheSpanInContext)
{
    const SFormatCase &c = GetParam();
    std::string strText;
    for (int32_t i = 0; i < c.cchText; ++i)
        strText += char('a' + i % 26);
    CExpressionTree::SNode node = {};
    node.ichStart = c.ichStart;
    node.ichEnd = c.ichEnd;
    SExprCompileResult res;
    res.pnode = c.ichStart < 0 ? nullptr : &node;
    res.strError = CStr("E");
    EXPECT_STREQ(ExprFormatError(res, CStr(strText.c_str())).Psz(), c.pszExpected);
}

const SFormatCase s_aformat[] = {
    {"MiddleOfLongText", 60, 30, 40, "E at \"...pqrstuvwxyzabcd | efghijklmn | opqrstuvwxyzabc...\""},
    {"LongNodeCut", 60, 5, 40, "E at \"abcde | fghijklmnopqrstuvwxyzabcd... | opqrstuvwxyzabc...\""},
    {"ReachesEnd", 20, 10, 15, "E at \"abcdefghij | klmno | pqrst\""},
    {"NoNodeIsWholeText", 8, -1, -1, "E at \" | abcdefgh | \""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpressionFormatError, testing::ValuesIn(s_aformat),
                         [](const testing::TestParamInfo<SFormatCase> &info) { return info.param.pszName; });

// Data programs: fix-ups and verification.

struct SDataProgram
{
    std::vector<uint8_t> ab;
    SExprEnumFixup afixup[1];
    SExprCode code;
};

void InitDataProgram(SDataProgram *pdata, const CExprProgram &prog)
{
    pdata->ab.assign(prog.Pb(), prog.Pb() + prog.Cb());
    pdata->code = {pdata->ab.data(), int32_t(pdata->ab.size()), 0, nullptr, 0, 0};
}

TEST(ExpressionDataProgram, FixupWritesValueOrDefaultOnce)
{
    CExprDialect3Ctx ctx(0, nullptr, nullptr);
    CExprProgram prog;
    CStr strError;
    ASSERT_TRUE(ctx.FCompileText(kexprtypeBool, CStr("OUTK.Kill"), &strError, &prog));
    constexpr int32_t kibLiteral = 4;

    SDataProgram data;
    InitDataProgram(&data, prog);
    data.afixup[0] = {uint64_t(HashName("OUTK_Damage")), kibLiteral, 10, {}};
    data.code.afixup = data.afixup;
    data.code.cfixup = 1;
    data.code.ResolveEnumFixups();
    int32_t n;
    std::memcpy(&n, data.ab.data() + kibLiteral, 4);
    EXPECT_EQ(n, 0); // "Damage"
    EXPECT_EQ(data.code.cfixup, 0);
    EXPECT_EQ(data.code.afixup, nullptr);
    EXPECT_TRUE(FRunExprCode(&ctx, &data.code)); // outcome 0 is Damage

    SDataProgram dataUnknown;
    InitDataProgram(&dataUnknown, prog);
    dataUnknown.afixup[0] = {uint64_t(HashName("OUTK_NoSuchValue")), kibLiteral, 3, {}};
    dataUnknown.code.afixup = dataUnknown.afixup;
    dataUnknown.code.cfixup = 1;
    dataUnknown.code.ResolveEnumFixups();
    std::memcpy(&n, dataUnknown.ab.data() + kibLiteral, 4);
    EXPECT_EQ(n, 2);
    std::memset(dataUnknown.ab.data() + kibLiteral, 0x55, 4);
    dataUnknown.code.ResolveEnumFixups(); // a second call does nothing
    EXPECT_EQ(dataUnknown.ab[kibLiteral], 0x55);
}

TEST(ExpressionDataProgram, InvalidProgramsAreRefusedAndNeverRun)
{
    auto words = [](std::initializer_list<int32_t> an) {
        std::vector<uint8_t> ab(an.size() * 4);
        std::memcpy(ab.data(), an.begin(), ab.size());
        return ab;
    };
    // Dialect 3: codes 0..6 literals, 256..264 functions; 263 is "is_outk".
    const struct
    {
        const char *pszName;
        std::vector<uint8_t> ab;
        bool fValid;
    } acase[] = {
        {"OutkTest", words({6, 2, 263}), true},
        {"UnknownFunction", words({6, 2, 265}), false},
        {"CodeBetweenTypesAndFunctions", words({7}), false},
        {"LiteralPastEnd", words({6}), false},
        {"PopsEmptyStack", words({263}), false},
        {"TwoValuesLeft", words({6, 2, 6, 2}), false},
        {"ListCountNotLiteral", words({0 /* Bool */, 0, 257}), false},
        {"ListCountTooLarge", words({1, 17, 257}), false},
        {"EmptyAndList", words({1, 0, 256}), true},
    };
    for (const auto &c : acase) {
        std::vector<uint8_t> ab = c.ab;
        SExprCode code = {ab.data(), int32_t(ab.size()), 0, nullptr, 0, 0};
        CExprDialect3Ctx ctx(2, nullptr, nullptr);
        EXPECT_EQ(FVerifyExprProgram(&g_exprdialect3, ab.data(), int32_t(ab.size())), c.fValid) << c.pszName;
        EXPECT_EQ(FRunExprCode(&ctx, &code), c.fValid) << c.pszName; // valid ones hold for outcome 2
        EXPECT_EQ(code.state, c.fValid ? kexprcodeValid : kexprcodeInvalid) << c.pszName;
    }
}

// Facts of the dialects, run against characters.

struct SCharacter
{
    CStep step;
    CAnimSet animset;

    SCharacter() { step.m_pAnimSet = &animset; }
    ~SCharacter() { step.m_pAnimSet = nullptr; }
};

bool FRun(CExprContext *pctx, const char *pszText)
{
    CExprProgram prog;
    CStr strError;
    EXPECT_TRUE(pctx->FCompileText(kexprtypeBool, CStr(pszText), &strError, &prog))
        << pszText << ": " << strError.Psz();
    return FRunProgram(pctx, prog.Pb(), prog.Cb(), 0);
}

TEST(ExpressionDialect1, PairFormReadsBothCharacters)
{
    SCharacter subject;
    SCharacter target;
    const uint64_t idAttack = uint64_t(HashName("AnyAttack"));
    subject.animset.m_awindowActive.push_back({16, -1, nullptr, idAttack});
    subject.animset.m_awindowActive.push_back({16, -1, nullptr, 0x0000000200000001ull});
    subject.step.m_astatus.push_back({4 /* Burning */, TICK_NEVER});
    target.step.m_deathState = 2;
    target.step.m_mountk = MOUNTK_Riding;
    target.step.m_archetype = 2;

    CExprDialect1Ctx ctx(1, &subject.step, &target.step);
    EXPECT_TRUE(FRun(&ctx, "AnyAttack"));
    EXPECT_FALSE(FRun(&ctx, "target(AnyAttack)"));
    EXPECT_FALSE(FRun(&ctx, "is_dying()"));
    EXPECT_TRUE(FRun(&ctx, "target(is_dying())"));
    EXPECT_TRUE(FRun(&ctx, "target(is_mounted())"));
    EXPECT_TRUE(FRun(&ctx, "target(ARCHK.Spearman)"));
    EXPECT_FALSE(FRun(&ctx, "ARCHK.Spearman"));
    EXPECT_TRUE(FRun(&ctx, "SEK.Burning"));
    EXPECT_TRUE(FRun(&ctx, "GRFSEK.Burning"));
    EXPECT_FALSE(FRun(&ctx, "target(GRFSEK.Burning)"));
    EXPECT_TRUE(FRun(&ctx, "GDK.Medium"));
    EXPECT_TRUE(FRun(&ctx, "is_in_anim_window(WINK.Transition, unpack_oid(1, 2))"));
    EXPECT_FALSE(FRun(&ctx, "is_in_anim_window(WINK.Transition, unpack_oid(2, 1))"));
    EXPECT_TRUE(FRun(&ctx, "is_in_anim_window(WINK.Transition, unpack_oid(-1, -1))"));
    EXPECT_FALSE(FRun(&ctx, "is_in_anim_window(WINK.FreeFall, unpack_oid(-1, -1))"));
}

TEST(ExpressionDialect1, PairFormKeepsFirst64WindowsAndIgnoresNonCharacters)
{
    SCharacter subject;
    for (int i = 0; i < 70; ++i)
        subject.animset.m_awindowActive.push_back({16, -1, nullptr, uint64_t(i)});
    CSo soNotCharacter;
    CExprDialect1Ctx ctx(-1, &subject.step, &soNotCharacter);
    EXPECT_EQ(ctx.m_listSubject.c, 64);
    EXPECT_TRUE(FRun(&ctx, "is_in_anim_window(WINK.Transition, unpack_oid(63, 0))"));
    EXPECT_FALSE(FRun(&ctx, "is_in_anim_window(WINK.Transition, unpack_oid(64, 0))"));
    EXPECT_EQ(ctx.m_factsTarget.archetype, -1);
}

TEST(ExpressionDialect2, StepAndHitFacts)
{
    SCharacter character;
    CDamageResult damage;
    damage.info.ahashTag.push_back(uint64_t(HashName("Heavy")));
    damage.ahashTag.push_back(uint64_t(HashName("Blocked")));
    SStepSavedState saved;
    saved.astatus.push_back({3 /* Poisoned */, TICK_NEVER});
    saved.fDying = 1;

    CExprDialect2Ctx ctx(&character.step, &damage);
    EXPECT_TRUE(FRun(&ctx, "Heavy"));
    EXPECT_FALSE(FRun(&ctx, "Light"));
    EXPECT_TRUE(FRun(&ctx, "has_result_tag(Blocked)"));
    for (int32_t death : {0, 1, 2, 3}) {
        character.step.m_deathState = death;
        EXPECT_EQ(FRun(&ctx, "is_wounded()"), death == 2) << death;
        EXPECT_EQ(FRun(&ctx, "is_dying()"), death >= 2) << death;
    }
    for (int32_t mountk : {MOUNTK_None, MOUNTK_Mounting, MOUNTK_Riding, MOUNTK_Dismounting}) {
        character.step.m_mountk = mountk;
        EXPECT_EQ(FRun(&ctx, "is_mounted()"), mountk == MOUNTK_Riding) << mountk;
    }
    character.step.m_deathState = 0;
    EXPECT_FALSE(FRun(&ctx, "step_had_status_effect(SEK.Poisoned)"));
    character.step.m_psaved = &saved;
    EXPECT_TRUE(FRun(&ctx, "step_had_status_effect(SEK.Poisoned)"));
    EXPECT_FALSE(FRun(&ctx, "SEK.Poisoned"));
    EXPECT_TRUE(FRun(&ctx, "was_dying()"));
    character.step.m_psaved = nullptr;

    CExprDialect2Ctx ctxNoHit(&character.step, nullptr);
    EXPECT_FALSE(FRun(&ctxNoHit, "Heavy"));
    EXPECT_FALSE(FRun(&ctxNoHit, "has_result_tag(Blocked)"));
    EXPECT_FALSE(FRun(&ctxNoHit, "is_in_anim_window(WINK.Transition, Swing)"));
    CExprDialect2Ctx ctxNoStep(nullptr, nullptr);
    EXPECT_FALSE(FRun(&ctxNoStep, "is_prone()"));
}

TEST(ExpressionDialect3, OutcomeAndBothCharacters)
{
    SCharacter subject;
    SCharacter other;
    const uint64_t idAttack = uint64_t(HashName("AnyAttack"));
    other.animset.m_awindowActive.push_back({16, -1, nullptr, idAttack});
    int32_t outkKill = -1;
    ASSERT_TRUE(FEnumValueFromNameAnyType("Kill", 487, &outkKill));

    CExprDialect3Ctx ctx(outkKill, &other.step, &subject.step);
    EXPECT_TRUE(FRun(&ctx, "OUTK.Kill"));
    EXPECT_FALSE(FRun(&ctx, "OUTK.Stun"));
    EXPECT_FALSE(FRun(&ctx, "AnyAttack"));
    EXPECT_TRUE(FRun(&ctx, "is_other_in_anim_window(WINK.Transition, AnyAttack)"));
    CExprDialect3Ctx ctxNoSubject(outkKill, &other.step, nullptr);
    EXPECT_FALSE(FRun(&ctxNoSubject, "ARCHK.Skirmisher"));
    EXPECT_FALSE(FRun(&ctxNoSubject, "is_in_archetype_set(ARCHSK.Human)"));
}

} // namespace
