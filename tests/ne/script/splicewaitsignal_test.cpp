#include "ne/core/hashname.h"
#include "ne/object/objectswap.h"
#include "ne/object/so.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalargsthunk.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicethread.h"
#include "ne/script/spliceverify.h"
#include "ne/script/splicewaitable.h"
#include "tests/ne/script/splicetest.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int32_t kSignalAmmoFired = 2; // ("projectile", an object)
constexpr int32_t kSignalMessage = 163; // ("sender", an object), ("message", an OID)

// How the wait native sets up its waitable; the thread's first reserved slot takes the result.
void (*s_pfnSetUp)(CSpliceWaitableSignal *) = nullptr;
vark s_vkDelivery = 0;
uint64_t s_qwDelivered = 0;
int s_cRan = 0;

void ThunkWaitSignal(void *, void *, uint32_t)
{
    CSpliceThread *pthread = PSpliceThreadCurrent();
    CSpliceWaitableSignal *pwait = new CSpliceWaitableSignal;
    pwait->AddRef();
    s_pfnSetUp(pwait);
    RunWithCurrentSpliceThreadIf(pwait);
    if (s_vkDelivery) {
        pthread->m_pvDelivery = pthread->m_stack.pbFrameBase;
        pthread->m_vkDelivery = s_vkDelivery;
        if (FVarkIsRef(s_vkDelivery))
            pthread->m_stack.releaseList.SetKind(pthread->m_stack.pbFrameBase, s_vkDelivery);
    }
    pwait->Release();
}

int32_t s_cidDelivered = -1;
int32_t s_signalOfWrapper = -1;

void ThunkAfter(void *, void *, uint32_t)
{
    ++s_cRan;
    std::memcpy(&s_qwDelivered, PSpliceThreadCurrent()->m_stack.pbFrameBase, 8);
    // A delivered object lives while the thread holds it.
    if (s_vkDelivery == kVarkObject && s_qwDelivered) {
        const CSignalArgsThunk *pthunk = reinterpret_cast<const CSignalArgsThunk *>(uintptr_t(s_qwDelivered));
        s_cidDelivered = pthunk->ClassId();
        s_signalOfWrapper = pthunk->m_signalNumber;
    }
}

CSpliceThread *PStartWaiter(CSpliceAsmImage *pimage, void (*pfnSetUp)(CSpliceWaitableSignal *),
                            vark vkDelivery)
{
    const SSpliceAsmThunk athunk[] = {{"wait", reinterpret_cast<const void *>(&ThunkWaitSignal)},
                                      {"after", reinterpret_cast<const void *>(&ThunkAfter)}};
    splicetest::Assemble(std::string(splicetest::kpszProlog) +
                             "pushdata x=8 y=8\n.align 8\n.u64 0\n"
                             "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &wait\n"
                             "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &after\nabort\n",
                         pimage, athunk, 2);
    s_pfnSetUp = pfnSetUp;
    s_vkDelivery = vkDelivery;
    s_cRan = 0;
    s_qwDelivered = 0;
    return splicetest::PRun(*pimage, nullptr, 0);
}

void FireMessage(CBasic *pobjSender, uint64_t oidMessage)
{
    CSignalArgs args;
    args.AppendObject(pobjSender, 0);
    args.args[args.count++].AssignOid(oidMessage);
    FireSignal(&g_signalhub, kSignalMessage, &args);
}

TEST(SpliceWaitSignal, DeliversTheSignalNumber)
{
    CSpliceAsmImage image;
    CSpliceThread *pthread = PStartWaiter(
        &image,
        [](CSpliceWaitableSignal *p) {
            const int32_t asignal[] = {kSignalAmmoFired, kSignalMessage};
            p->AddSignals(2, asignal);
            p->MapSignalArg(kSpliceResultSignalNumber, 0);
        },
        kVarkInt);
    EXPECT_EQ(pthread->m_waitKind, kSpliceWaitWaitable);
    FireMessage(nullptr, 5);
    EXPECT_EQ(s_cRan, 1);
    EXPECT_EQ(int32_t(s_qwDelivered), kSignalMessage);
    FireMessage(nullptr, 5); // fires once
    EXPECT_EQ(s_cRan, 1);
    pthread->Release();
}

TEST(SpliceWaitSignal, DeliversTheArgumentWrapper)
{
    CSpliceAsmImage image;
    CSpliceThread *pthread = PStartWaiter(
        &image,
        [](CSpliceWaitableSignal *p) {
            p->AddSignal(kSignalMessage);
            p->MapSignalArg(kSpliceResultSignalArgs, 0);
        },
        kVarkObject);
    CSo so;
    FireMessage(&so, 77);
    EXPECT_EQ(s_cRan, 1);
    EXPECT_EQ(s_cidDelivered, kcidSignalArgsThunk);
    EXPECT_EQ(s_signalOfWrapper, kSignalMessage);
    pthread->Release();
}

TEST(SpliceWaitSignal, FilterFollowsASwappedObject)
{
    static CSo *s_psoOld;
    CSo soOld;
    CSo soNew;
    s_psoOld = &soOld;
    CSpliceAsmImage image;
    CSpliceThread *pthread = PStartWaiter(
        &image,
        [](CSpliceWaitableSignal *p) {
            p->AddSignal(kSignalAmmoFired);
            const CBasic *apobj[] = {s_psoOld};
            p->BindSignalArgs(apobj, 1, 0);
        },
        0);
    NotifyObjectSwap(&soOld, &soNew);
    CSignalArgs argsOld;
    argsOld.AppendObject(&soOld, 29);
    FireSignal(&g_signalhub, kSignalAmmoFired, &argsOld);
    EXPECT_EQ(s_cRan, 0);
    CSignalArgs argsNew;
    argsNew.AppendObject(&soNew, 29);
    FireSignal(&g_signalhub, kSignalAmmoFired, &argsNew);
    EXPECT_EQ(s_cRan, 1);
    pthread->Release();
}

TEST(SpliceWaitSignal, MessageHonoursTheUserValue)
{
    CSpliceAsmImage image;
    CSpliceThread *pthread = PStartWaiter(
        &image,
        [](CSpliceWaitableSignal *p) {
            p->AddSignal(kSignalMessage);
            p->SetUserData(42);
        },
        0);
    FireMessage(nullptr, 41);
    EXPECT_EQ(s_cRan, 0);
    FireMessage(nullptr, 42);
    EXPECT_EQ(s_cRan, 1);
    pthread->Release();
}

TEST(SpliceWaitSignal, InvalidBindingNeverSubscribes)
{
    CSpliceAsmImage image;
    CSpliceThread *pthread = PStartWaiter(
        &image,
        [](CSpliceWaitableSignal *p) {
            p->AddSignal(kSignalMessage);
            p->MapSignalArg(kSpliceTypeFloat, 1); // the message is an OID
        },
        0);
    FireMessage(nullptr, 1);
    EXPECT_EQ(s_cRan, 0);
    EXPECT_EQ(pthread->m_runState, kSpliceRunSuspended); // until engine code resumes or aborts it
    pthread->Abort();
    pthread->Release();
}

std::string StrU64(uint64_t u)
{
    char sz[40];
    std::snprintf(sz, sizeof(sz), ".u64 0x%" PRIx64 "\n", u);
    return sz;
}

// Opcode 212: W the signal, Q the filter argument's name, Q2 the result argument's name.
std::string StrWaitSignal(int32_t signalNumber, const char *pszFilter, const char *pszResult)
{
    return "waitsignal x=8 yz=0\n.i32 " + std::to_string(signalNumber) + "\n.align 8\n" +
           StrU64(uint64_t(HashName(pszFilter))) + StrU64(uint64_t(HashName(pszResult)));
}

TEST(SpliceWaitSignal, OpcodeDeliversTheNamedArgumentIntoItsSlot)
{
    const SSpliceAsmThunk athunk[] = {{"after", reinterpret_cast<const void *>(&ThunkAfter)}};
    CSpliceAsmImage image;
    splicetest::Assemble(std::string(splicetest::kpszProlog) + "pushdata x=8 y=8\n.align 8\n.u64 0\n" +
                             StrWaitSignal(kSignalMessage, "sender", "message") +
                             "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &after\nabort\n",
                         &image, athunk, 1);
    s_cRan = 0;
    CSpliceThread *pthread = splicetest::PRun(image, nullptr, 0);
    EXPECT_EQ(pthread->m_waitKind, kSpliceWaitWaitable);
    FireMessage(nullptr, 0x123456789ull);
    EXPECT_EQ(s_cRan, 1);
    EXPECT_EQ(s_qwDelivered, 0x123456789ull);
    pthread->Release();

    // Code meant to be refused is assembled without the loading gate.
    CSpliceAsmImage imageBad;
    std::string strError;
    ASSERT_TRUE(FSpliceAssemble("pushdata x=8 y=8\n.align 8\n.u64 0\n" + StrWaitSignal(262, "sender", "message"),
                                nullptr, 0, &imageBad, &strError))
        << strError;
    SSpliceVerifyLimits limits;
    limits.cbFrame = 64;
    size_t ib = 0;
    EXPECT_FALSE(FSpliceVerify(imageBad.PbCode(), imageBad.Cb(), limits, &ib, &strError));
    EXPECT_EQ(strError, "signal number outside the signal table");
}

} // namespace
