#include "ne/cine/movie.h"
#include "ne/converse/conversation.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/environ/timeofday.h"
#include "ne/natives/event.h"
#include "ne/natives/nativeblock.h"
#include "ne/natives/nativebodies.h"
#include "ne/natives/rendezvous.h"
#include "ne/object/so.h"
#include "ne/script/signalargs.h"
#include "ne/script/signaldesc.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"
#include "ne/sound/rumblesound.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"
#include "tests/ne/script/splicetest.h"
#include "tests/support/boundtaskgraph.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using splicetest::kpszProlog;

// The assembled text of one global native call whose block holds the data; cbKeep bytes of
// the block (its result, of value kind vk when a wait delivers it) stay on the stack.
std::string Call(const std::string &strNative, const std::string &strData, int cbBlock, int cbAlign,
                 int cbKeep, int vk = 0)
{
    std::string str;
    if (cbBlock > 0)
        str += "pushdata x=" + std::to_string(cbBlock) + " y=" + std::to_string(cbAlign) + "\n.align " +
               std::to_string(cbAlign) + "\n" + strData + "\n";
    str +=
        "gcall x=" + std::to_string(cbBlock) + " y=" + std::to_string(vk) + "\n.native " + strNative + "\n";
    if (cbBlock > cbKeep)
        str += "pop x=" + std::to_string(cbBlock - cbKeep) + "\n";
    return str;
}

// Ends the code by returning the game clock's tick as an int.
const char *const kpszReturnSyst =
    "pushdata x=4 y=4\n.i32 0\ngcall x=4\n.native syst mask=0\nret x=4 y=4 z=2\n";

std::string StrPtr(const void *pv)
{
    return ".u64 " + std::to_string(uint64_t(uintptr_t(pv)));
}

// A script thread running the code; its int result lands in m_n when it returns.
struct SScript
{
    CSpliceAsmImage image;
    CSpliceThread *pthread = nullptr;
    int32_t n = -7;

    explicit SScript(const std::string &strBody)
    {
        splicetest::Assemble(std::string(kpszProlog) + strBody, &image);
        pthread = splicetest::PRun(image, &n, 2);
    }
    ~SScript()
    {
        if (pthread->m_runState != kSpliceRunDead)
            pthread->Abort();
        pthread->Release();
    }
    bool FReturned() const { return pthread->m_endMode == kSpliceEndReturned; }
    bool FWaiting() const { return pthread->m_runState == kSpliceRunSuspended; }
};

class WaitNatives : public testing::Test
{
protected:
    static constexpr int32_t kTickStart = 100000;

    void SetUp() override
    {
        for (STickClock &clk : g_frameclock.m_aclk)
            clk = STickClock{kTickStart, 1.0f / 30, 0, 1};
    }

    // One frame: each clock moves on by its ticks (a clock that does not move has stopped),
    // then timers fire, polled waitables complete and waiting threads resume.
    static void Frame(int32_t dtickGame, int32_t dtickCm = -1, int32_t dtickReal = -1)
    {
        const int32_t adtick[] = {dtickGame, dtickCm < 0 ? dtickGame : dtickCm,
                                  dtickReal < 0 ? dtickGame : dtickReal};
        for (int i = 0; i < 3; ++i) {
            g_frameclock.m_aclk[i].m_tick += adtick[i];
            g_frameclock.m_aclk[i].m_dt = adtick[i] > 0 ? adtick[i] / 1440.0f : 0.0f;
        }
        FireDueWorldTimers(&g_worldmgr);
        PollSpliceWaitablesTick();
        ResumeSpliceThreadsTick();
    }
};

TEST_F(WaitNatives, SleepsResumeOnTheirClocks)
{
    {
        SScript script(Call("sleep mask=1", ".f32 1", 4, 4, 0) + kpszReturnSyst);
        Frame(1439);
        EXPECT_TRUE(script.FWaiting());
        Frame(1);
        ASSERT_TRUE(script.FReturned());
        EXPECT_EQ(script.n, kTickStart + 1440);
    }
    {
        // No argument: the timer is due at once and the next timer pass resumes it.
        const int32_t tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
        SScript script(Call("sleep mask=0", ".f32 0", 4, 4, 0) + kpszReturnSyst);
        EXPECT_TRUE(script.FWaiting());
        FireDueWorldTimers(&g_worldmgr);
        ASSERT_TRUE(script.FReturned());
        EXPECT_EQ(script.n, tick);
    }
    {
        // Zero: the next frame, not the next timer pass.
        const int32_t tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
        SScript script(Call("sleep mask=1", ".f32 0", 4, 4, 0) + kpszReturnSyst);
        FireDueWorldTimers(&g_worldmgr);
        EXPECT_TRUE(script.FWaiting());
        Frame(1);
        ASSERT_TRUE(script.FReturned());
        EXPECT_EQ(script.n, tick + 1);
    }
    {
        // The Cm clock's zero waits past now + 1.5 ticks of that clock, whatever the game clock does.
        SScript script(Call("sleepcm mask=1", ".f32 0", 4, 4, 0) + kpszReturnSyst);
        Frame(5, 0, 0);
        EXPECT_TRUE(script.FWaiting());
        Frame(0, 1, 0);
        EXPECT_TRUE(script.FReturned());
    }
    {
        // Real time runs on while the game clock stands still.
        const int32_t tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
        SScript script(Call("sleeprealtime mask=1", ".f32 0.5", 4, 4, 0) + kpszReturnSyst);
        Frame(0, 0, 719);
        EXPECT_TRUE(script.FWaiting());
        Frame(0, 0, 1);
        ASSERT_TRUE(script.FReturned());
        EXPECT_EQ(script.n, tick);
    }
    {
        const int32_t tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
        SScript script(Call("sleepuntil mask=1", ".i32 " + std::to_string(tick + 10), 4, 4, 0) +
                       kpszReturnSyst);
        Frame(9);
        EXPECT_TRUE(script.FWaiting());
        Frame(1);
        EXPECT_EQ(script.n, tick + 10);
    }
}

TEST_F(WaitNatives, ClockValuesAndConversions)
{
    struct
    {
        const char *pszCode;
        int32_t n;
    } const acase[] = {
        {"pushdata x=8 y=4\n.i32 0\n.f32 1\ngcall x=8\n.native systfromt mask=1\npop x=4\n", 1440},
        {"pushdata x=8 y=4\n.i32 0\n.f32 1e30\ngcall x=8\n.native systfromt mask=1\npop x=4\n", INT32_MAX},
        {"pushdata x=8 y=4\n.i32 0\n.f32 -1e30\ngcall x=8\n.native systfromt mask=1\npop x=4\n", INT32_MIN},
        {"pushdata x=4 y=4\n.i32 0\ngcall x=4\n.native systmin mask=0\n", INT32_MIN},
        {"pushdata x=4 y=4\n.i32 0\ngcall x=4\n.native systmax mask=0\n", INT32_MAX},
        {"pushdata x=4 y=4\n.i32 0\ngcall x=4\n.native systinvalid mask=0\n", -14400},
        {"pushdata x=4 y=4\n.i32 0\ngcall x=4\n.native systcm mask=0\n", kTickStart + 5},
    };
    g_frameclock.m_aclk[CLOCKK_Unslowed].m_tick = kTickStart + 5;
    for (const auto &c : acase) {
        SScript script(std::string(c.pszCode) + "ret x=4 y=4 z=2\n");
        ASSERT_TRUE(script.FReturned()) << c.pszCode;
        EXPECT_EQ(script.n, c.n) << c.pszCode;
    }
    SScript script("pushdata x=8 y=4\n.f32 0\n.i32 720\ngcall x=8\n.native tfromsyst mask=1\npop x=4\n"
                   "ret x=4 y=4 z=3\n");
    float g;
    std::memcpy(&g, &script.n, sizeof(g));
    EXPECT_EQ(g, 0.5f);
}

// A thread that waits until aborted.
std::string StrSuspend()
{
    return "gcall x=0\n.native suspend\n" + std::string(kpszReturnSyst);
}

TEST_F(WaitNatives, ThreadWaits)
{
    {
        // An empty (nil) list has nothing to wait for.
        SScript script(Call("waitforthreads mask=1", ".u64 0", 8, 8, 0) + kpszReturnSyst);
        EXPECT_TRUE(script.FReturned());
    }
    for (const bool fRetractAll : {true, false}) {
        SScript a(StrSuspend()), b(StrSuspend());
        ASSERT_TRUE(a.FWaiting() && b.FWaiting());
        const int32_t aid[] = {a.pthread->m_id, b.pthread->m_id};
        CSpliceList *plist = PNativeListNew(vark(18), 2, aid);
        plist->Retain();
        SScript waiter(Call("waitforanythread mask=3",
                            StrPtr(plist) + "\n.u8 " + (fRetractAll ? "1" : "0") + "\n.zero 7", 16, 8, 0) +
                       kpszReturnSyst);
        EXPECT_TRUE(waiter.FWaiting());
        Frame(1);
        EXPECT_TRUE(waiter.FWaiting());
        a.pthread->Abort();
        Frame(1);
        EXPECT_TRUE(waiter.FReturned());
        EXPECT_EQ(b.pthread->m_runState == kSpliceRunDead, fRetractAll);
        plist->Release();
    }
}

TEST_F(WaitNatives, RendezvousOfTwoReleasesBoth)
{
    auto *prendezvous = new CRendezvous(2);
    ++prendezvous->refcount;
    const std::string strArrive =
        Call("rendezvousthread mask=1", StrPtr(prendezvous), 8, 8, 0) + kpszReturnSyst;
    SScript first(strArrive);
    EXPECT_TRUE(first.FWaiting());
    Frame(1);
    EXPECT_TRUE(first.FWaiting());
    SScript second(strArrive);
    EXPECT_TRUE(second.FReturned());
    Frame(1);
    EXPECT_TRUE(first.FReturned());
    EXPECT_EQ(prendezvous->m_cthread, 2);
    DropObjectRef(reinterpret_cast<CBasic **>(&prendezvous));
}

TEST_F(WaitNatives, EventWaitsAndSignalsOnce)
{
    auto *pevent = new CEvent;
    ++pevent->refcount;
    {
        // A null event returns at once.
        SScript script(Call("waitforevent mask=1", ".u64 0", 8, 8, 0) + kpszReturnSyst);
        EXPECT_TRUE(script.FReturned());
    }
    SScript waiter(Call("oidwaitforevent mask=1", ".u64 0\n" + StrPtr(pevent), 16, 8, 8, 7) +
                   "pop x=4\nret x=4 y=4 z=2\n");
    EXPECT_TRUE(waiter.FWaiting());
    pevent->Signal(77);
    Frame(1);
    ASSERT_TRUE(waiter.FReturned());
    EXPECT_EQ(waiter.n, 77);
    // Signalled: a new wait returns the id at once; a second signal only replaces it.
    SScript waiter2(Call("waitforevent mask=1", StrPtr(pevent), 8, 8, 0) + kpszReturnSyst);
    EXPECT_TRUE(waiter2.FReturned());
    SScript waiter3(Call("oidwaitforevent mask=1", ".u64 0\n" + StrPtr(pevent), 16, 8, 8, 7) +
                    "pop x=4\nret x=4 y=4 z=2\n");
    EXPECT_EQ(waiter3.n, 77);
    pevent->Reset();
    SScript waiter4(Call("waitforevent mask=1", StrPtr(pevent), 8, 8, 0) + kpszReturnSyst);
    pevent->Signal(5);
    pevent->Signal(6);
    EXPECT_EQ(pevent->m_oidSignal, 6u);
    Frame(1);
    EXPECT_TRUE(waiter4.FReturned());
    DropObjectRef(reinterpret_cast<CBasic **>(&pevent));
}

// The first signal numbers whose descriptors declare no arguments.
std::vector<int32_t> SignalsWithoutArgs(int c)
{
    std::vector<int32_t> ary;
    for (int32_t i = 0; i < kcSignal && int(ary.size()) < c; ++i) {
        if (PSignalDesc(i)->cArg == 0)
            ary.push_back(i);
    }
    return ary;
}

TEST_F(WaitNatives, SignalWaitReturnsTheSignalThatFired)
{
    const std::vector<int32_t> arysig = SignalsWithoutArgs(2);
    ASSERT_EQ(arysig.size(), 2u);
    CSpliceList *plist = PNativeListNew(vark(18), 2, arysig.data());
    plist->Retain();
    SScript script(
        Call("waitforsignal mask=3", ".i32 0\n.i32 0\n" + StrPtr(plist) + "\n.u64 0", 24, 8, 4, 2) +
        "ret x=4 y=4 z=2\n");
    EXPECT_TRUE(script.FWaiting());
    FireSignalNoArgs(&g_signalhub, arysig[1]);
    Frame(1);
    ASSERT_TRUE(script.FReturned());
    EXPECT_EQ(script.n, arysig[1]);
    plist->Release();
}

// The first signal number whose descriptor's first argument is an object.
int32_t SignalWithObjectArg()
{
    for (int32_t i = 0; i < kcSignal; ++i) {
        const SSignalDesc *pdesc = PSignalDesc(i);
        if (pdesc->cArg >= 1 && (pdesc->atypeArg[0] & 0xF000) == kSpliceTypeObjectBit)
            return i;
    }
    return -1;
}

TEST_F(WaitNatives, SignalArgsWaitHandsOverTheWrapperOfTheBoundObjectsFiring)
{
    const int32_t sig = SignalWithObjectArg();
    ASSERT_GE(sig, 0);
    const int32_t cid = PSignalDesc(sig)->atypeArg[0] & 0xFFF;
    CEvent objA, objB; // any objects will do as the bound argument
    ++objA.refcount;
    ++objB.refcount;
    CSpliceList *plistSig = PNativeListNew(vark(18), 1, &sig);
    plistSig->Retain();
    CBasic *apobj[] = {&objA};
    CSpliceList *plistObj = PNativeListNew(vark(26), 1, apobj);
    plistObj->Retain();
    SScript script(Call("waitforsignalargs mask=3", ".u64 0\n" + StrPtr(plistSig) + "\n" + StrPtr(plistObj),
                        24, 8, 8, 26) +
                   "pop x=8\n" + kpszReturnSyst);
    ASSERT_TRUE(script.FWaiting());
    const auto *pwait = static_cast<const CSpliceWaitableSignal *>(script.pthread->m_pwaitable);
    ASSERT_NE(pwait, nullptr);
    EXPECT_EQ(pwait->m_typeResult, kSpliceResultSignalArgs);
    ASSERT_EQ(pwait->m_apobjFilter.size(), 1u);
    EXPECT_EQ(pwait->m_apobjFilter[0], &objA);
    for (CBasic *pobj : {static_cast<CBasic *>(&objB), static_cast<CBasic *>(&objA)}) {
        CSignalArgs args;
        args.AppendObject(pobj, cid);
        FireSignal(&g_signalhub, sig, &args);
        args.Release();
        Frame(1);
        EXPECT_EQ(script.FReturned(), pobj == &objA);
    }
    plistSig->Release();
    plistObj->Release();
}

TEST_F(WaitNatives, MessageWaitGetsTheIdOfTheMessageFromItsObject)
{
    CSo so, soOther;
    // oidwaitformessage (basic, oidmessage = -1): any message from so.
    SScript script(Call("oidwaitformessage mask=1", ".u64 0\n" + StrPtr(&so) + "\n.u64 0", 24, 8, 8, 7) +
                   "pop x=4\nret x=4 y=4 z=2\n");
    ASSERT_TRUE(script.FWaiting());
    NativeSendMessage(&g_globalNativeCtx, &soOther, 54);
    Frame(1);
    EXPECT_TRUE(script.FWaiting());
    NativeSendMessage(&g_globalNativeCtx, &so, 55);
    Frame(1);
    ASSERT_TRUE(script.FReturned());
    EXPECT_EQ(script.n, 55);
}

TEST_F(WaitNatives, TimeOfDayIntervalOverMidnight)
{
    struct
    {
        float uTime;
        bool fWaits;
    } const acase[] = {{23.0f / 24, false}, {1.0f / 24, false}, {3.0f / 24, true}};
    for (const auto &c : acase) {
        g_timeofday.m_t = c.uTime;
        g_timeofday.m_day = 0;
        SScript script(Call("waitfortodinterval mask=3", ".f32 22\n.f32 2\n.i32 0\n.i32 0", 16, 4, 0) +
                       kpszReturnSyst);
        EXPECT_EQ(script.FWaiting(), c.fWaits) << c.uTime;
        if (c.fWaits) {
            g_timeofday.m_t = 22.5f / 24;
            Frame(1);
            EXPECT_TRUE(script.FReturned());
        }
    }
    g_timeofday.m_t = 0.0f;
}

TEST_F(WaitNatives, NamedDayPeriodsAndDayRanges)
{
    CTimeOfDay::SPeriod aperiodSaved[CTimeOfDay::s_cPeriod];
    std::memcpy(aperiodSaved, g_timeofday.m_aperiod, sizeof(aperiodSaved));
    g_timeofday.m_aperiod[0].tStart = 0.2f; // Morning
    g_timeofday.m_aperiod[0].tLength = 0.1f;
    g_timeofday.m_aperiod[3].tStart = 0.8f; // Night, over midnight
    g_timeofday.m_aperiod[3].tLength = 0.4f;
    g_timeofday.m_t = 0.1f;
    g_timeofday.m_day = 3;
    struct
    {
        int32_t grftodp, cdayStart, cdayEnd;
        bool fWaits;
    } const acase[] = {
        {8, 0, 5, false}, {1, 0, 5, true}, {15, 0, 5, false}, {8, 4, 9, true}, {15, 5, 0, true}};
    for (const auto &c : acase) {
        SScript script(Call("waitfornamedtodperiod mask=7",
                            ".i32 " + std::to_string(c.grftodp) + "\n.i32 " + std::to_string(c.cdayStart) +
                                "\n.i32 " + std::to_string(c.cdayEnd),
                            12, 4, 0) +
                       kpszReturnSyst);
        EXPECT_EQ(script.FWaiting(), c.fWaits) << c.grftodp << " " << c.cdayStart;
    }
    {
        SScript script(Call("waitfornamedtodperiod mask=1", ".i32 1\n.i32 0\n.i32 0", 12, 4, 0) +
                       kpszReturnSyst);
        EXPECT_TRUE(script.FWaiting());
        g_timeofday.m_t = 0.25f;
        Frame(1);
        EXPECT_TRUE(script.FReturned());
    }
    std::memcpy(g_timeofday.m_aperiod, aperiodSaved, sizeof(aperiodSaved));
    g_timeofday.m_t = 0.0f;
    g_timeofday.m_day = 0;
}

TEST_F(WaitNatives, TaskCountRulesOverPathsNoneOfWhichIsDone)
{
    // No graph is bound: none of the paths is done.
    const SSpliceStructDesc *pdesc = PSpliceStructDescFromHash(0xE15A686B0D8BB339ull);
    std::vector<CSpliceStruct *> arypath;
    for (uint64_t i = 0; i < 2; ++i) {
        const uint64_t aoid[] = {~uint64_t(0), 1000 + i}; // a -1 entry is dropped
        CSpliceList *ploid = PNativeListNew(vark(7), 2, aoid);
        const void *const apv[] = {&ploid};
        arypath.push_back(CSpliceStruct::PNew(pdesc, apv));
    }
    CSpliceList *plist = PNativeListNew(vark(24), 2, arypath.data());
    plist->Retain();
    const struct
    {
        int32_t subsetk, count;
        bool fWaits;
    } acase[] = {{0, -1, true}, {1, -1, true}, {3, 0, false}, {4, 0, false},
                 {5, 1, true},  {5, 2, false}, {9, 0, true}};
    for (const auto &c : acase) {
        SScript script(
            Call("waitfortasks mask=7",
                 StrPtr(plist) + "\n.i32 " + std::to_string(c.subsetk) + "\n.i32 " + std::to_string(c.count),
                 16, 8, 0) +
            kpszReturnSyst);
        EXPECT_EQ(script.FWaiting(), c.fWaits) << c.subsetk << " " << c.count;
    }
    SScript scriptDefaults(Call("waitfortasks mask=1", StrPtr(plist) + "\n.i32 5\n.i32 5", 16, 8, 0) +
                           kpszReturnSyst);
    EXPECT_TRUE(scriptDefaults.FWaiting()); // All by default
    plist->Release();
}

TEST_F(WaitNatives, AllSlackOneEndsWhenAllButOnePathOfTheBoundGraphAreDone)
{
    SBoundTaskGraph graph("inst a\ninst b\ninst c\n");
    ASSERT_TRUE(graph.m_fBound);
    CTaskGraphMgr *pmgr = PTaskGraphMgr();
    const SSpliceStructDesc *pdesc = PSpliceStructDescFromHash(0xE15A686B0D8BB339ull);
    std::vector<CSpliceStruct *> arypath;
    for (const char *pszInst : {"a", "b", "c"}) {
        const uint64_t oid = uint64_t(HashName(pszInst));
        CSpliceList *ploid = PNativeListNew(vark(7), 1, &oid);
        const void *const apv[] = {&ploid};
        arypath.push_back(CSpliceStruct::PNew(pdesc, apv));
    }
    CSpliceList *plist = PNativeListNew(vark(24), 3, arypath.data());
    plist->Retain();
    for (int i = 0; i < 3; ++i)
        pmgr->m_ainststate[i].SetRunState(TGTS_Available);
    {
        SScript script(Call("waitfortasks mask=7", StrPtr(plist) + "\n.i32 5\n.i32 1", 16, 8, 0) +
                       kpszReturnSyst);
        EXPECT_TRUE(script.FWaiting());
        pmgr->m_ainststate[0].SetRunState(TGTS_Complete);
        Frame(1);
        EXPECT_TRUE(script.FWaiting()); // two paths still open
        pmgr->m_ainststate[2].SetRunState(TGTS_Complete);
        Frame(1);
        EXPECT_TRUE(script.FReturned()); // only b is left
    }
    plist->Release();
}

TEST_F(WaitNatives, SoundWaitsEndWithTheSoundOrAtTheCue)
{
    for (const bool fCue : {false, true}) {
        auto *psound = new CSound;
        SScript script(fCue ? Call("waitforsndtime mask=3", StrPtr(psound) + "\n.f32 2\n.zero 4", 16, 8, 0) +
                                  kpszReturnSyst
                            : Call("waitforsnd mask=1", StrPtr(psound), 8, 8, 0) + kpszReturnSyst);
        EXPECT_TRUE(script.FWaiting());
        EXPECT_EQ(psound->m_fTrackPlayPosition, fCue);
        if (fCue)
            psound->m_secPlay = 2.0f;
        else
            psound->Stop();
        Frame(1);
        EXPECT_TRUE(script.FReturned());
        ReleaseSound(psound);
    }
}

TEST_F(WaitNatives, MovieWaitEndsWithTheMovie)
{
    CMovie movieDone;
    movieDone.m_state = CMovie::s_stateLast;
    ++movieDone.refcount;
    SScript scriptDone(Call("waitmovie mask=1", StrPtr(&movieDone), 8, 8, 0) + kpszReturnSyst);
    EXPECT_TRUE(scriptDone.FReturned());

    CMovie movie;
    ++movie.refcount;
    SScript script(Call("waitmovie mask=1", StrPtr(&movie), 8, 8, 0) + kpszReturnSyst);
    EXPECT_TRUE(script.FWaiting());
    EXPECT_TRUE(movie.m_fWaitedOn);
    Frame(1);
    EXPECT_TRUE(script.FWaiting());
    SScript scriptStop(Call("stopmovie mask=1", StrPtr(&movie), 8, 8, 0) + kpszReturnSyst);
    Frame(1);
    EXPECT_TRUE(script.FReturned());
}

TEST_F(WaitNatives, ConversationWaitEndsWhenItEndsOrIsGone)
{
    SScript scriptNull(Call("waitforcnv mask=1", StrPtr(nullptr), 8, 8, 0) + kpszReturnSyst);
    EXPECT_TRUE(scriptNull.FReturned());
    auto *pcnvDone = new CConversation;
    pcnvDone->SetState(kcnvstateCompleted);
    SScript scriptDone(Call("waitforcnv mask=1", StrPtr(pcnvDone), 8, 8, 0) + kpszReturnSyst);
    EXPECT_TRUE(scriptDone.FReturned());
    delete pcnvDone;

    auto *pcnv = new CConversation;
    pcnv->SetState(kcnvstatePlaying);
    SScript script(Call("waitforcnv mask=1", StrPtr(pcnv), 8, 8, 0) + kpszReturnSyst);
    EXPECT_TRUE(script.FWaiting());
    pcnv->SetState(kcnvstateInterrupted);
    Frame(1);
    EXPECT_TRUE(script.FWaiting());
    pcnv->RequestStop(-1);
    Frame(1);
    EXPECT_TRUE(script.FReturned());

    // Destroyed while waited on: the weak reference goes and the wait ends.
    auto *pcnvGone = new CConversation;
    SScript scriptGone(Call("waitforcnv mask=1", StrPtr(pcnvGone), 8, 8, 0) + kpszReturnSyst);
    EXPECT_TRUE(scriptGone.FWaiting());
    delete pcnvGone;
    Frame(1);
    EXPECT_TRUE(scriptGone.FReturned());
    delete pcnv;
}

} // namespace
