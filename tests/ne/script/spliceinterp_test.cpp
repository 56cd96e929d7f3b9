#include "ne/script/splicethread.h"
#include "tests/ne/script/splicetest.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using splicetest::Assemble;
using splicetest::kpszProlog;
using splicetest::PRun;

struct SBinaryCase
{
    const char *pszName;
    const char *pszOp;
    const char *pszItem; // ".i32" or ".f32"
    const char *pszLeft;
    const char *pszRight;
    uint32_t nExpected; // the result's bits; a bool result is its low byte
    bool fBool;
};

// result slot, left, right, the operation, pop the operands, return the result.
std::string BinaryProgram(const SBinaryCase &c)
{
    return std::string(kpszProlog) + "reserve x=4\npushdata x=4 y=4\n" + c.pszItem + " " + c.pszLeft +
           "\npushdata x=4 y=4\n" + c.pszItem + " " + c.pszRight + "\n" + c.pszOp +
           "\npop x=8\nret x=4 y=4 z=2\n";
}

uint32_t Bits(float r)
{
    uint32_t n;
    std::memcpy(&n, &r, 4);
    return n;
}

class SpliceBinaryOp : public testing::TestWithParam<SBinaryCase>
{
};

TEST_P(SpliceBinaryOp, ComputesIntoTheResultSlot)
{
    const SBinaryCase &c = GetParam();
    CSpliceAsmImage image;
    Assemble(BinaryProgram(c), &image);
    uint32_t nResult = 0xDEADBEEF;
    CSpliceThread *pthread = PRun(image, &nResult);
    EXPECT_EQ(pthread->m_runState, kSpliceRunDead);
    EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned);
    EXPECT_EQ(c.fBool ? (nResult & 0xFF) : nResult, c.nExpected);
    pthread->Release();
}

const SBinaryCase s_acaseBinary[] = {
    {"IntAdd", "iadd", ".i32", "7", "5", 12, false},
    {"IntAddWraps", "iadd", ".i32", "2147483647", "1", 0x80000000u, false},
    {"IntSub", "isub", ".i32", "7", "5", 2, false},
    {"IntMul", "imul", ".i32", "-7", "5", uint32_t(-35), false},
    {"IntDiv", "idiv", ".i32", "-7", "2", uint32_t(-3), false},
    {"IntRem", "irem", ".i32", "-7", "2", uint32_t(-1), false},
    {"IntMax", "imax", ".i32", "-7", "2", 2, false},
    {"IntMin", "op218", ".i32", "-7", "2", uint32_t(-7), false},
    {"And", "and", ".i32", "12", "10", 8, false},
    {"Or", "or", ".i32", "12", "10", 14, false},
    {"IntLess", "ilt", ".i32", "-1", "0", 1, true},
    {"IntGreaterEqual", "ige", ".i32", "-1", "0", 0, true},
    {"IntNotEqual", "op112", ".i32", "3", "4", 1, true},
    {"FloatAdd", "fadd", ".f32", "1.5", "2.25", Bits(3.75f), false},
    {"FloatDiv", "fdiv", ".f32", "1", "4", Bits(0.25f), false},
    {"FloatRem", "frem", ".f32", "7.5", "2", Bits(1.5f), false},
    {"Pow", "pow", ".f32", "2", "10", Bits(1024.0f), false},
    {"FloatLessNanIsTrue", "flt", ".f32", "nan", "1", 1, true},
    {"FloatNotEqualNanIsFalse", "fne", ".f32", "nan", "1", 0, true},
    {"FloatMaxTakesRightWhenGreater", "fmax", ".f32", "1", "2", Bits(2.0f), false},
    {"TimePlusHalfSecond", "timeaddf", ".i32", "100", "0x3f000000", 820, false},
    {"TimePlusHugeClamps", "timeaddf", ".i32", "100", "0x7f000000", INT_MAX, false},
};

INSTANTIATE_TEST_SUITE_P(Table, SpliceBinaryOp, testing::ValuesIn(s_acaseBinary),
                         [](const testing::TestParamInfo<SBinaryCase> &info) {
                             return std::string(info.param.pszName);
                         });

TEST(SpliceInterp, IntDivisionFaultsAbortTheThread)
{
    const SBinaryCase acase[] = {{"", "idiv", ".i32", "5", "0", 0, false},
                                 {"", "irem", ".i32", "5", "0", 0, false},
                                 {"", "idiv", ".i32", "-2147483648", "-1", 0, false}};
    for (const SBinaryCase &c : acase) {
        CSpliceAsmImage image;
        Assemble(BinaryProgram(c), &image);
        uint32_t nResult = 0xDEADBEEF;
        CSpliceThread *pthread = PRun(image, &nResult);
        EXPECT_EQ(pthread->m_runState, kSpliceRunDead);
        EXPECT_EQ(pthread->m_endMode, kSpliceEndAbortFinished);
        EXPECT_EQ(nResult, 0xDEADBEEFu); // no result is written
        pthread->Release();
    }
}

TEST(SpliceInterp, BranchesKeepOrPopTheirBool)
{
    // Counts to 5 with a counted loop step, then tests 45's keep and 44's pop.
    const std::string str = std::string(kpszProlog) + R"(
        reserve x=4                 ; result
        pushdata x=4 y=4
        .i32 5                      ; limit at T-8
        pushdata x=4 y=4
        .i32 0                      ; counter at T-4
    loop:
        loopstep yz=@done
        br yz=@loop
    done:
        move x=4 y=4 z=4            ; the counter over the limit... then result below
        pop x=4
        move x=4 y=0 z=0
        pushbyte x=0
        brfalsekeep yz=@kept
        abort
    kept:
        brfalse yz=@popped          ; pops the kept 0 and branches
        abort
    popped:
        ret x=4 y=4 z=2
    )";
    CSpliceAsmImage image;
    Assemble(str, &image);
    int32_t nResult = 0;
    CSpliceThread *pthread = PRun(image, &nResult);
    EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned);
    EXPECT_EQ(nResult, 5);
    pthread->Release();
}

TEST(SpliceInterp, PushDataAlignsItsDataAndTheNextInstruction)
{
    // The 16-aligned data sits at the first 16-aligned address after the word.
    const std::string str = std::string(kpszProlog) + R"(
        reserve x=4
        nop
        nop
        pushdata x=4 y=16
        .align 16
        .i32 42
        move x=4 y=16 z=0
        pop x=16
        ret x=4 y=4 z=2
    )";
    CSpliceAsmImage image;
    Assemble(str, &image);
    int32_t nResult = 0;
    CSpliceThread *pthread = PRun(image, &nResult);
    EXPECT_EQ(nResult, 42);
    pthread->Release();
}

int s_cNative = 0;
uint32_t s_grfNative = 0;
void *s_pvReceiver = nullptr;

void ThunkAdd(void *pvReceiver, void *pvBlock, uint32_t grf)
{
    ++s_cNative;
    s_grfNative = grf;
    s_pvReceiver = pvReceiver;
    int32_t an[2];
    std::memcpy(an, pvBlock, sizeof(an));
    if (!(grf & 2))
        an[1] = 10; // the default of the second parameter
    an[0] += an[1];
    std::memcpy(pvBlock, an, 4);
}

TEST(SpliceInterp, GlobalNativeGetsTheEnvironmentTheMaskAndWritesItsResult)
{
    const std::string str = std::string(kpszProlog) + R"(
        pushdata x=4 y=4
        .i32 3
        reserve x=4
        gcall x=8 y=2
        .align 8
        .u32 1
        .u64 &add
        pop x=4
        ret x=4 y=4 z=2
    )";
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(str, "add", &ThunkAdd, &image);
    int32_t nResult = 0;
    s_cNative = 0;
    CSpliceThread *pthread = PRun(image, &nResult);
    EXPECT_EQ(nResult, 13);
    EXPECT_EQ(s_grfNative, 1u);
    EXPECT_NE(s_pvReceiver, nullptr);
    pthread->Release();

    // An unbound native is skipped: the bytes on the stack stay.
    CSpliceAsmImage imageUnbound;
    std::string strError;
    ASSERT_TRUE(FSpliceAssemble(str, nullptr, 0, &imageUnbound, &strError, true));
    s_cNative = 0;
    pthread = PRun(imageUnbound, &nResult);
    EXPECT_EQ(s_cNative, 0);
    EXPECT_EQ(nResult, 3);
    pthread->Release();
}

TEST(SpliceInterp, ObjectNativeWithNullReceiverIsAnError)
{
    const std::string str = std::string(kpszProlog) + R"(
        reserve x=8
        zero x=8
        ncall x=8 y=2
        .align 8
        .u32 0
        .u64 &add
        abort
    )";
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(str, "add", &ThunkAdd, &image);
    s_cNative = 0;
    int32_t nResult = 0;
    CSpliceThread *pthread = PRun(image, &nResult);
    EXPECT_EQ(s_cNative, 0);
    EXPECT_EQ(pthread->m_endMode, kSpliceEndAbortFinished);
    pthread->Release();
}

TEST(SpliceInterp, ScriptCallReturnsIntoTheCallersSlot)
{
    // main: result slot, call f (a closure over the current scope), f returns 40 + 2.
    const std::string str = std::string(kpszProlog) + R"(
        reserve x=4                 ; result of f
        reserve x=4                 ; padding to the Proc's alignment
        pushdata x=24 y=8
        .u64 @f
        .u64 0
        .u64 0
        closure
        call x=24
        pop x=4
        ret x=4 y=4 z=2
    f:
        scopeframe
        .u64 0
        .u32 64
        reserve x=4
        pushdata x=4 y=4
        .i32 40
        pushdata x=4 y=4
        .i32 2
        iadd
        pop x=8
        ret x=8 y=4 z=2
    )";
    CSpliceAsmImage image;
    Assemble(str, &image);
    int32_t nResult = 0;
    CSpliceThread *pthread = PRun(image, &nResult);
    EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned);
    EXPECT_EQ(nResult, 42);
    pthread->Release();
}

int s_cDeferredRan = 0;
void ThunkCountDeferred(void *, void *, uint32_t)
{
    ++s_cDeferredRan;
}

TEST(SpliceInterp, DeferredBlockRunsWhenItsScopeCloses)
{
    const std::string str = std::string(kpszProlog) + R"(
        reserve x=4
        scope x=1 yz=8
        .u32 1                      ; room for one deferred block
        .u64 0
        pushdata x=24 y=8
        .u64 @block
        .u64 0
        .u64 0
        closure
        defer x=24
        endscope
        pushdata x=4 y=4
        .i32 7
        move x=4 y=0 z=0
        pop x=4
        ret x=4 y=4 z=2
    block:
        gcall x=0 y=0
        .align 8
        .u32 0
        .u64 &count
        enddefer
    )";
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(str, "count", &ThunkCountDeferred, &image);
    s_cDeferredRan = 0;
    int32_t nResult = 0;
    CSpliceThread *pthread = PRun(image, &nResult);
    EXPECT_EQ(s_cDeferredRan, 1);
    EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned);
    pthread->Release();
}

int s_cWaitCalls = 0;
void ThunkWaitNextFrame(void *, void *, uint32_t)
{
    ++s_cWaitCalls;
    PSpliceThreadCurrent()->WaitNextFrame();
}

TEST(SpliceInterp, ChildThreadIsAbortedWhenItsScopeCloses)
{
    const std::string str = std::string(kpszProlog) + R"(
        reserve x=4
        scope x=1 yz=8
        .u32 0x100                  ; room for one child thread
        .u64 0
        reserve x=8                 ; the id at T-32
        pushdata x=24 y=8
        .u64 @child
        .u64 0
        .u64 0
        closure
        startthread x=0
        move x=4 y=28 z=28          ; the id into the result slot
        pop x=32
        endscope
        ret x=4 y=4 z=2
    child:
        gcall x=0 y=0
        .align 8
        .u32 0
        .u64 &wait
        finish
    )";
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(str, "wait", &ThunkWaitNextFrame, &image);
    s_cWaitCalls = 0;
    int32_t idChild = -1;
    CSpliceThread *pthread = PRun(image, &idChild);
    EXPECT_EQ(s_cWaitCalls, 1); // the child ran until it waited
    EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned);
    EXPECT_NE(idChild, -1);
    EXPECT_FALSE(FSpliceThreadIdLive(idChild));
    pthread->Release();
}

int s_cDepth = 0;
int s_cDepthMax = 0;
const uint8_t *s_pbRecurse = nullptr;

// Runs the same code synchronously on a new thread, as engine code calling a script does.
void ThunkRecurse(void *, void *, uint32_t)
{
    ++s_cDepth;
    s_cDepthMax = std::max(s_cDepthMax, s_cDepth);
    CSpliceThread *pthread = PSpliceThreadNew();
    pthread->AddRef();
    pthread->BeginCall(CLambda{s_pbRecurse, 0, nullptr}, 0, nullptr, nullptr, nullptr, 2);
    pthread->Release();
    --s_cDepth;
}

TEST(SpliceInterp, SeventeenthNestedRunIsRefused)
{
    const std::string str = R"(
        gcall x=0 y=0
        .align 8
        .u32 0
        .u64 &recurse
        finish
    )";
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(str, "recurse", &ThunkRecurse, &image);
    s_pbRecurse = image.PbCode();
    s_cDepthMax = 0;
    int32_t nResult = 0;
    CSpliceThread *pthread = PRun(image, &nResult, 0);
    EXPECT_EQ(s_cDepthMax, 16);
    EXPECT_EQ(pthread->m_runState, kSpliceRunDead);
    EXPECT_EQ(PSpliceThreadCurrent(), nullptr);
    pthread->Release();
}

} // namespace
