#include "ne/core/frameclock.h"
#include "ne/script/basic.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicethread.h"
#include "tests/ne/script/splicetest.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using splicetest::Assemble;
using splicetest::PRun;

// A scope with 64 bytes of locals: 8 the list, 16 the element, 20 the sum.
constexpr const char *kpszScope = "scopeframe yz=64\n.u64 0\n.u32 256\n";

std::string Address(const void *pv)
{
    return std::to_string(uintptr_t(pv));
}

// Local 8 = a list over the constant descriptor (none: the local stays a null list).
std::string InitList(const SSpliceConstList *pconst)
{
    if (!pconst)
        return "";
    return ".align 8\ninitlocal x=25\n.u32 8\n.u64 " + Address(pconst) + "\n";
}

// [list T-16][index T-8][pad T-4]: the list loaded from local 8, the index at -1.
constexpr const char *kpszListLoopFrame = R"(
        reserve x=8
        ldlocalown x=25 y=0
        .u32 8
        pushdata x=4 y=4
        .i32 -1
        reserve x=4
)";

// Sums the int elements of the list into local 20 and returns the sum.
std::string SumProgram(const SSpliceConstList *pconst)
{
    return std::string(kpszScope) + InitList(pconst) + kpszListLoopFrame + R"(
    loop:
        listloop yz=@done
        listelem yz=16
        reserve x=8
        ldlocal x=4 y=0
        .u32 20
        reserve x=4
        ldlocal x=4 y=0
        .u32 16
        iadd
        pop x=8
        poplocal x=2 y=0
        .u32 20
        br yz=@loop
    done:
        pop x=16
        reserve x=4
        ldlocal x=4 y=0
        .u32 20
        ret x=4 y=4 z=2
    )";
}

int32_t RunForInt(const std::string &str, uint8_t *pendMode = nullptr)
{
    CSpliceAsmImage image;
    Assemble(str, &image);
    int32_t nResult = -12345;
    CSpliceThread *pthread = PRun(image, &nResult);
    EXPECT_EQ(pthread->m_runState, kSpliceRunDead);
    if (pendMode)
        *pendMode = pthread->m_endMode;
    pthread->Release();
    return nResult;
}

TEST(SpliceListLoop, VisitsEveryElementOnce)
{
    static const int32_t s_an[] = {4, 5, 6};
    static const SSpliceConstList s_const = {s_an, 3, kVarkInt};
    uint8_t endMode = kSpliceEndNone;
    EXPECT_EQ(RunForInt(SumProgram(&s_const), &endMode), 15);
    EXPECT_EQ(endMode, kSpliceEndReturned);
}

TEST(SpliceListLoop, NullAndEmptyListsLoopNoTimes)
{
    static const SSpliceConstList s_constEmpty = {nullptr, 0, kVarkInt};
    EXPECT_EQ(RunForInt(SumProgram(nullptr)), 0);
    EXPECT_EQ(RunForInt(SumProgram(&s_constEmpty)), 0);
}

TEST(SpliceListLoop, ElementOutsideTheListAbortsTheThread)
{
    static const int32_t s_an[] = {4};
    static const SSpliceConstList s_const = {s_an, 1, kVarkInt};
    // The element is read before the first step, at index -1.
    const std::string str = std::string(kpszScope) + InitList(&s_const) + kpszListLoopFrame +
                            "listelem yz=16\npop x=16\nreserve x=4\nret x=4 y=4 z=2\n";
    uint8_t endMode = kSpliceEndNone;
    EXPECT_EQ(RunForInt(str, &endMode), -12345);
    EXPECT_EQ(endMode, kSpliceEndAbortFinished);
}

// A counted engine object the test holds one reference to.
class CCounted final : public CBasic
{
};

TEST(SpliceListLoop, ElementLocalHoldsOnlyTheCurrentElement)
{
    CCounted aobj[3];
    CBasic *apobj[3];
    for (int i = 0; i < 3; ++i) {
        aobj[i].refcount = 1;
        apobj[i] = &aobj[i];
    }
    static SSpliceConstList s_const;
    s_const = {apobj, 3, kVarkObject};
    const std::string str = std::string(kpszScope) + InitList(&s_const) + kpszListLoopFrame + R"(
    loop:
        listloop yz=@done
        listelem yz=16
        br yz=@loop
    done:
        pop x=16
        reserve x=4
        ret x=4 y=4 z=2
    )";
    uint8_t endMode = kSpliceEndNone;
    RunForInt(str, &endMode);
    EXPECT_EQ(endMode, kSpliceEndReturned);
    // Every pass's element was released again once the scope ended.
    for (const CCounted &obj : aobj)
        EXPECT_EQ(obj.refcount, 1);
}

struct SCountCase
{
    const char *pszName;
    uint8_t mode;
    std::vector<int32_t> aryn;
    bool fNullList;
    int32_t nExpected; // an int for mode 0, a bool otherwise
};

class SpliceCountLoop : public testing::TestWithParam<SCountCase>
{
};

// Counts the elements above 2 with the counting loop of the case's mode.
TEST_P(SpliceCountLoop, WritesItsResultWhenTheListEnds)
{
    const SCountCase &c = GetParam();
    const SSpliceConstList constList = {c.aryn.data(), c.aryn.size(), kVarkInt};
    // [result T-24][match count T-20] below the list loop's frame.
    const std::string str = std::string(kpszScope) + InitList(c.fNullList ? nullptr : &constList) +
                            "reserve x=4\npushdata x=4 y=4\n.i32 0\n" + kpszListLoopFrame + R"(
    loop:
        countloop x=)" + std::to_string(c.mode) +
                            R"( yz=@done
        listelem yz=16
        reserve x=8
        ldlocal x=4 y=0
        .u32 16
        pushdata x=4 y=4
        .i32 2
        igt
        pop x=11
        countif
        br yz=@loop
    done:
        pop x=20
        ret x=4 y=4 z=2
    )";
    const int32_t n = RunForInt(str);
    EXPECT_EQ(c.mode == 0 ? n : (n & 0xFF), c.nExpected);
}

const SCountCase s_acaseCount[] = {
    {"CountOfMatches", 0, {1, 5, 2, 7}, false, 2}, {"AllWhenSomeFail", 1, {1, 5, 3, 7}, false, 0},
    {"AllWhenEveryMatches", 1, {5, 6}, false, 1},  {"AllOfAnEmptyListIsFalse", 1, {}, false, 0},
    {"AllOfANullListIsFalse", 1, {}, true, 0},     {"AnyWhenOneMatches", 2, {1, 5}, false, 1},
    {"AnyWhenNoneMatches", 2, {1, 2}, false, 0},   {"CountOfANullList", 0, {}, true, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, SpliceCountLoop, testing::ValuesIn(s_acaseCount),
                         [](const testing::TestParamInfo<SCountCase> &info) {
                             return std::string(info.param.pszName);
                         });

CSpliceStruct *s_pstructSeen = nullptr;

// Keeps the struct in the argument block.
void ThunkKeepStruct(void *, void *pvBlock, uint32_t)
{
    std::memcpy(&s_pstructSeen, pvBlock, sizeof(s_pstructSeen));
    if (s_pstructSeen)
        s_pstructSeen->Retain();
}

// Initialises local 8 from a struct constant and hands it to a native.
CSpliceStruct *PStructFromConstant(const SSpliceConstStruct *pconst)
{
    const std::string str =
        std::string(kpszScope) + ".align 8\ninitlocal x=24\n.u32 8\n.u64 " + Address(pconst) + R"(
        reserve x=8
        ldlocalown x=24 y=0
        .u32 8
        gcall x=8 y=0
        .align 8
        .u32 1
        .u64 &keep
        pop x=8
        reserve x=4
        ret x=4 y=4 z=2
    )";
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(str, "keep", &ThunkKeepStruct, &image);
    s_pstructSeen = reinterpret_cast<CSpliceStruct *>(uintptr_t(1));
    int32_t nResult = 0;
    CSpliceThread *pthread = PRun(image, &nResult);
    EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned);
    pthread->Release();
    return s_pstructSeen;
}

TEST(SpliceInitLocal, ConstantStructIsBuiltAndMaterialised)
{
    static const vark s_akind[] = {kVarkInt, kVarkSysTime};
    static const SSpliceStructKinds s_kinds = {s_akind, 2};
    static const int32_t s_an[] = {7, 1}; // 1: the never-set time
    static const uint64_t s_hash = 0x1234;
    static const SSpliceConstStruct s_const = {&s_hash, &s_kinds, s_an};
    CSpliceStruct *pstruct = PStructFromConstant(&s_const);
    ASSERT_NE(pstruct, nullptr);
    EXPECT_EQ(pstruct->refcount, 1); // the native's: the local's went with its scope
    int32_t an[2];
    std::memcpy(an, pstruct->data, sizeof(an));
    EXPECT_EQ(an[0], 7);
    EXPECT_EQ(an[1], TICK_NEVER);
    EXPECT_EQ(s_an[1], 1); // the constant is untouched
    pstruct->Release();
}

TEST(SpliceInitLocal, NullStructConstantGivesANullStruct)
{
    EXPECT_EQ(PStructFromConstant(nullptr), nullptr);
}

} // namespace
