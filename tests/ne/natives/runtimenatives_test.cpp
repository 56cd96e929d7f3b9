#include "ne/core/random.h"
#include "ne/math/vec.h"
#include "ne/natives/nativebodies.h"
#include "ne/natives/nativeentry.h"
#include "tests/ne/natives/nativebyname.h"
#include "ne/script/signalargs.h"
#include "ne/script/signaldesc.h"
#include "ne/script/signalhub.h"
#include "ne/script/signallistener.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicethread.h"
#include "ne/script/variant.h"
#include "tests/ne/script/splicetest.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

const CGlobalNativeCtx *const s_pctx = &g_globalNativeCtx;

TEST(HelperNatives, FlagAndToleranceTests)
{
    EXPECT_TRUE(NativeFlagsAll(s_pctx, 0, 0));
    EXPECT_FALSE(NativeFlagsAny(s_pctx, -1, 0));
    EXPECT_TRUE(NativeFlagsAll(s_pctx, 0b1110, 0b0110));
    EXPECT_FALSE(NativeFlagsAll(s_pctx, 0b1010, 0b0110));
    EXPECT_TRUE(NativeFlagsAny(s_pctx, 0b1010, 0b0110));
    // The tolerance test is strict.
    EXPECT_FALSE(NativeIsNear(s_pctx, 1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(NativeIsNear(s_pctx, 1.0f, 1.25f, 0.5f));
    EXPECT_FALSE(NativeIsNear(s_pctx, 1.0f, 1.5f, 0.5f));
    EXPECT_TRUE(NativeCheckLm(s_pctx, SVec4{1, 2, 0, 0}, 2.0f));
    EXPECT_FALSE(NativeCheckLm(s_pctx, SVec4{1, 2, 0, 0}, 0.5f));
}

TEST(HelperNatives, ProbabilityZeroNeverOneAlways)
{
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(NativeProbability(s_pctx, 0.0f));
        EXPECT_TRUE(NativeProbability(s_pctx, 1.0f));
        const float u = RandomFloat01();
        EXPECT_TRUE(u >= 0.0f && u < 1.0f);
    }
    EXPECT_LT(Fraction01(0xffffffffu), 1.0f);
}

TEST(HelperNatives, LowBitSplit)
{
    const struct
    {
        int32_t n, nRest, nLow;
    } acase[] = {{12, 8, 4}, {0, 0, 0}, {1, 0, 1}, {INT32_MIN, 0, INT32_MIN}, {-1, -2, 1}};
    for (const auto &c : acase) {
        CSpliceStruct *pstruct = NativeLowBitSplit(s_pctx, c.n);
        ASSERT_NE(pstruct, nullptr);
        int32_t an[2];
        std::memcpy(an, pstruct->data, sizeof(an));
        EXPECT_EQ(an[0], c.nRest) << c.n;
        EXPECT_EQ(an[1], c.nLow) << c.n;
        pstruct->Retain();
        pstruct->Release();
    }
}

// Counts the firings of one signal and keeps the last argument count.
class CSignalCounter final : public CSignalListener
{
public:
    void OnSignal(int32_t, CSignalArgs *pargs) override
    {
        ++m_cFired;
        m_cArg = pargs->count;
    }
    int m_cFired = 0;
    int m_cArg = -1;
};

int32_t SignalWithArgs(int cArgMin)
{
    for (int32_t i = 0; i < kcSignal; ++i) {
        if (PSignalDesc(i)->cArg >= cArgMin)
            return i;
    }
    return -1;
}

// sendsignal through its thunk: the void defaults of the values not supplied end the list.
void SendSignalThroughThunk(int32_t sig, uint32_t grf, const CVariant *avar)
{
    alignas(16) uint8_t ab[8 + 16 * 8] = {};
    std::memcpy(ab, &sig, sizeof(sig));
    for (int i = 0; i < 8; ++i) {
        if (grf & (1u << (i + 1)))
            new (ab + 8 + 16 * i) CVariant(avar[i]);
    }
    PfnThunkOfNative("sendsignal")(nullptr, ab, grf);
    for (int i = 0; i < 8; ++i)
        reinterpret_cast<CVariant *>(ab + 8 + 16 * i)->~CVariant();
}

TEST(RuntimeNatives, SendSignalStopsAtTheFirstVoidValueAndTheDescriptorsCount)
{
    const int32_t sig = SignalWithArgs(2);
    ASSERT_GE(sig, 0);
    const int cArgDesc = PSignalDesc(sig)->cArg;
    CSignalCounter counter;
    counter.Subscribe(sig);
    CVariant avar[8];
    for (CVariant &var : avar)
        var.AssignInt(3);
    const struct
    {
        uint32_t grf;
        int cArg;
    } acase[] = {{1, 0}, {1 | 2 | 8, 1}, {1 | 2 | 4, 2}, {0x1ff, cArgDesc}};
    for (const auto &c : acase) {
        counter.m_cFired = 0;
        SendSignalThroughThunk(sig, c.grf, avar);
        EXPECT_EQ(counter.m_cFired, 1) << c.grf;
        EXPECT_EQ(counter.m_cArg, c.cArg) << c.grf;
    }
    // Outside the signal numbers nothing fires.
    counter.m_cFired = 0;
    NativeSendSignal(s_pctx, kcSignal, avar[0], avar[1], avar[2], avar[3], avar[4], avar[5], avar[6], avar[7]);
    NativeSendSignal(s_pctx, -1, avar[0], avar[1], avar[2], avar[3], avar[4], avar[5], avar[6], avar[7]);
    EXPECT_EQ(counter.m_cFired, 0);
    counter.UnsubscribeAll();
}

// Runs the thunk of a native that takes no arguments and answers an int.
int32_t IntOfNative(const char *pszName)
{
    alignas(16) uint8_t ab[16] = {};
    PfnThunkOfNative(pszName)(nullptr, ab, 0);
    int32_t n;
    std::memcpy(&n, ab, sizeof(n));
    return n;
}

TEST(RuntimeNatives, ThreadControl)
{
    EXPECT_EQ(IntOfNative("ctscurrentthread"), -1);
    EXPECT_EQ(IntOfNative("naugmentpowermax"), 120);
    EXPECT_EQ(IntOfNative("nconst110"), 110);
    NativeRetractThread(s_pctx, -1);

    // A thread that suspends itself, started through ctsthreadcreate; then retracted by id.
    CSpliceAsmImage image;
    splicetest::Assemble(std::string(splicetest::kpszProlog) +
                             "gcall x=0\n.native suspend\npushdata x=4 y=4\n.i32 0\nret x=4 y=4 z=2\n",
                         &image);
    CSpliceEnv *penv = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr);
    const CLambda lam = {image.PbCode(), 0, penv};
    const int32_t cts = NativeThreadCreate(s_pctx, lam);
    ASSERT_NE(cts, -1);
    EXPECT_FALSE(NativeIsThreadComplete(s_pctx, cts));
    const int32_t aid[] = {-1, cts};
    const SListView<int32_t> view = {aid, 2};
    NativeRetractThreads(s_pctx, &view);
    EXPECT_TRUE(NativeIsThreadComplete(s_pctx, cts));
    // A parent that is not running refuses a child.
    EXPECT_EQ(NativeThreadCreateIn(s_pctx, cts, lam), -1);
    penv->Release();
}

} // namespace
