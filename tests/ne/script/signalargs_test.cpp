#include "ne/core/hashname.h"
#include "ne/damage/blackboard.h"
#include "ne/online/telemetry.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalargsthunk.h"
#include "ne/script/signaldesc.h"
#include "ne/script/signalhub.h"
#include "ne/world/gamemode.h"

#include <gtest/gtest.h>

namespace {

// A counted object that answers the class id it is given.
class CFakeObject : public CBasic
{
public:
    explicit CFakeObject(int32_t cid) : m_cid(cid) { refcount = 1; }
    int32_t ClassId() const override { return m_cid; }
    int32_t m_cid;
};

constexpr int32_t kcidSo = 11;
constexpr int32_t kcidHero = 15;
constexpr int32_t kcidDamageResult = 609;

TEST(SignalDesc, TellingRowsCarryTheirArguments)
{
    struct SCase
    {
        int32_t n;
        int32_t cArg;
        int32_t typeFirst;
    };
    const SCase acase[] = {
        {237, 1, kSpliceTypeObjectBit | kcidBasic},
        {241, 1, kSpliceTypeObjectBit | kcidBasic},
        {36, 2, kSpliceTypeObjectBit | kcidSo},
        {59, 7, kSpliceTypeInt},
        {219, 8, kSpliceTypeInt},
        {176, 1, kSpliceTypeObjectBit | 533},
        {15, 0, 0},
        {48, 0, 0},
        {243, 0, 0},
        {246, 0, 0},
    };
    for (const SCase &c : acase) {
        const SSignalDesc *pdesc = PSignalDesc(c.n);
        ASSERT_NE(pdesc, nullptr) << c.n;
        EXPECT_EQ(pdesc->cArg, c.cArg) << c.n;
        EXPECT_EQ(pdesc->atypeArg[0], c.typeFirst) << c.n;
        for (int i = pdesc->cArg; i < SSignalDesc::s_cArgMax; ++i) {
            EXPECT_EQ(pdesc->ahashArg[i], 0u) << c.n;
            EXPECT_EQ(pdesc->atypeArg[i], 0) << c.n;
        }
    }
    EXPECT_EQ(PSignalDesc(36)->atypeArg[1], kSpliceTypeObjectBit | kcidDamageResult);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(PSignalDesc(59)->atypeArg[i], kSpliceTypeInt) << i;
    EXPECT_EQ(PSignalDesc(-1), nullptr);
    EXPECT_EQ(PSignalDesc(kcSignal), nullptr);
}

TEST(SignalDesc, FiftyOneSignalsAreFlagged)
{
    int cFlagged = 0;
    for (int n = 0; n < kcSignal; ++n)
        cFlagged += PSignalDesc(n)->flags & 1;
    EXPECT_EQ(cFlagged, 51);
    for (int n : {3, 36, 59, 105, 150, 251})
        EXPECT_EQ(PSignalDesc(n)->flags, 1u) << n;
    for (int n : {0, 176, 237, 261})
        EXPECT_EQ(PSignalDesc(n)->flags, 0u) << n;
}

TEST(SignalArgs, ReadersAnswerDefaultsOutsideTheListAndForOtherKinds)
{
    CFakeObject lo(kcidSo), pack(533);
    CSignalArgs args;
    args.args[args.count++].AssignInt(-7);
    args.args[args.count++].AssignFloat(2.5f);
    args.args[args.count++].AssignOid(0x1234);
    args.args[args.count++].AssignBool(1);
    args.AppendObject(&lo, kcidSo);
    args.AppendObject(&pack, 533);
    args.args[args.count++].AssignEnum(154, 176);
    args.AppendObject(nullptr, kcidSo);

    EXPECT_EQ(args.ArgInt(0), -7);
    EXPECT_EQ(args.ArgInt(6), 176);
    EXPECT_EQ(args.ArgInt(1), 0);
    EXPECT_EQ(args.ArgInt(args.count), 0);
    EXPECT_EQ(args.ArgFloat(1), 2.5f);
    EXPECT_EQ(args.ArgFloat(0), 0.0f);
    EXPECT_EQ(args.ArgOid(2), 0x1234u);
    EXPECT_EQ(args.ArgOid(0), ~0ull);
    EXPECT_EQ(args.ArgOid(-1), ~0ull);
    EXPECT_EQ(args.ArgOid(8), ~0ull);
    EXPECT_TRUE(args.FArgIsSetBool(3));
    EXPECT_FALSE(args.FArgIsSetBool(0));
    EXPECT_EQ(args.ArgObject(4), &lo);
    EXPECT_EQ(args.ArgObject(7), nullptr);
    EXPECT_EQ(args.ArgObject(0), nullptr);
    EXPECT_EQ(args.ArgLo(4), &lo);
    EXPECT_EQ(args.ArgLo(5), nullptr); // a pack is no world object
    EXPECT_TRUE(args.FArgFitsClass(4, 2));
    EXPECT_FALSE(args.FArgFitsClass(4, kcidHero));
    EXPECT_TRUE(args.FArgFitsClass(7, kcidHero)); // a null object fits any class
    EXPECT_TRUE(args.FArgFitsClass(0, kcidHero)); // so does a value of another kind
    EXPECT_TRUE(args.FArgFitsClass(9, kcidHero)); // and a missing argument

    // The list holds its objects counted until it is released.
    EXPECT_EQ(pack.refcount, 2);
    args.AppendObject(&pack, 533);
    EXPECT_EQ(args.count, 8);
    EXPECT_EQ(pack.refcount, 2); // a ninth argument is refused
    args.Release();
    EXPECT_EQ(args.count, 0);
    EXPECT_EQ(pack.refcount, 1);
    EXPECT_EQ(lo.refcount, 1);
}

TEST(SignalArgsThunk, ValuesNameTheSignalAndItsArguments)
{
    CFakeObject pack(533);
    CSignalArgs args;
    args.AppendObject(&pack, 533);
    CSignalArgsThunk *pthunk = new CSignalArgsThunk(176, &args);
    ASSERT_NE(pthunk, nullptr);
    ++pthunk->refcount;
    EXPECT_EQ(args.thunk, pthunk);

    CBlackboard *pvalues = pthunk->PValues();
    ASSERT_NE(pvalues, nullptr);
    EXPECT_EQ(pthunk->PValues(), pvalues);
    EXPECT_EQ(pvalues->CFact(), 2);
    const CVariant *pvarSignal = pvalues->PFactFind(uint64_t(HashName("signal")));
    ASSERT_NE(pvarSignal, nullptr);
    EXPECT_EQ(pvarSignal->TypeCode(), kSpliceTypeEnumBit | 154);
    EXPECT_EQ(pvarSignal->GetInt(), 176);
    const CVariant *pvarPack = pvalues->PFactFind(PSignalDesc(176)->ahashArg[0]);
    ASSERT_NE(pvarPack, nullptr);
    EXPECT_EQ(pvarPack->PObject(), &pack);

    // Releasing the list ends the view; the wrapper outlives it safely.
    args.Release();
    EXPECT_EQ(pthunk->m_pargs, nullptr);
    EXPECT_EQ(pthunk->PValues(), pvalues);
    CBasic *pbasic = pthunk;
    DropObjectRef(&pbasic);
    EXPECT_EQ(pack.refcount, 1); // the values object let go of its copy
}

TEST(SignalArgsThunk, DestroyedWrapperDetachesFromTheList)
{
    CSignalArgs args;
    args.args[args.count++].AssignInt(3);
    CBasic *pbasic = new CSignalArgsThunk(102, &args);
    ++pbasic->refcount;
    DropObjectRef(&pbasic);
    EXPECT_EQ(args.thunk, nullptr);
}

// Subscriptions for walks over the lists by hand.
class CSilentListener : public CSignalListener
{
public:
    void OnSignal(int32_t, CSignalArgs *) override {}
};

TEST(SignalGuards, BackwardWalksSkipRecordsRemovedAheadOfThem)
{
    constexpr int32_t kSignal = 200;
    CSilentListener alistener[4];
    for (CSilentListener &listener : alistener)
        listener.Subscribe(kSignal);
    CSignalHub::SSignalList &siglist = g_signalhub.m_asiglist[kSignal];

    // Walk from the newest subscription back; at the second record, remove the one
    // before it (next to visit) and the one just visited.
    SSignalGuard guard{&siglist.last, nullptr};
    CSignalHub::PushGuard(&g_signalhub.m_pguardSignalBwd, &guard);
    std::vector<CSignalListener *> avisited;
    for (CSignalListener::SRef *pref = *guard.ppCursor; pref; pref = *guard.ppCursor) {
        guard.ppCursor = &pref->prevInSignal;
        avisited.push_back(pref->listener);
        if (pref->listener == &alistener[2]) {
            alistener[1].Unsubscribe(kSignal);
            alistener[2].Unsubscribe(kSignal);
        }
    }
    g_signalhub.m_pguardSignalBwd = guard.pNext;
    EXPECT_EQ(avisited, (std::vector<CSignalListener *>{&alistener[3], &alistener[2], &alistener[0]}));
    EXPECT_EQ(siglist.first->listener, &alistener[0]);
    EXPECT_EQ(siglist.last->listener, &alistener[3]);
}

TEST(SignalGuards, WalksOverAListenersListSurviveUnsubscribing)
{
    CSilentListener listener;
    for (int32_t n : {10, 11, 12, 13})
        listener.Subscribe(n);
    SSignalGuard guard{&listener.first, nullptr};
    CSignalHub::PushGuard(&g_signalhub.m_pguardListenerFwd, &guard);
    std::vector<int32_t> an;
    for (CSignalListener::SRef *pref = *guard.ppCursor; pref; pref = *guard.ppCursor) {
        guard.ppCursor = &pref->nextInListener;
        an.push_back(pref->signalNumber);
        if (pref->signalNumber == 11) {
            listener.Unsubscribe(11);
            listener.Unsubscribe(12);
        }
    }
    g_signalhub.m_pguardListenerFwd = guard.pNext;
    EXPECT_EQ(an, (std::vector<int32_t>{10, 11, 13}));
    EXPECT_EQ(g_signalhub.m_asiglist[12].first, nullptr);
}

class TelemetrySignals : public ::testing::Test
{
protected:
    TelemetrySignals()
    {
        m_telemetrySaved.m_fEnabled = PGameTelemetry()->m_fEnabled;
        m_telemetrySaved.m_playState = PGameTelemetry()->m_playState;
        PGameTelemetry()->m_fEnabled = true;
        PGameTelemetry()->m_playState = 2;
        PGameTelemetry()->m_cEvent = 0;
    }
    ~TelemetrySignals() override
    {
        PGameTelemetry()->m_fEnabled = m_telemetrySaved.m_fEnabled;
        PGameTelemetry()->m_playState = m_telemetrySaved.m_playState;
        g_gamemodeCurrent = kGamemodeNone;
        PGameTelemetry()->m_cEvent = 0;
    }
    CGameTelemetry m_telemetrySaved;
};

TEST_F(TelemetrySignals, FlaggedSignalsReachTelemetryBeforeAnyListener)
{
    FireSignalNoArgs(&g_signalhub, 251); // XpChanged, flagged, nobody listens
    FireSignalNoArgs(&g_signalhub, 176); // not flagged
    ASSERT_EQ(PGameTelemetry()->m_cEvent, 1);
    EXPECT_STREQ(PGameTelemetry()->m_aevent[0].strName.Psz(), "XpChanged");

    g_gamemodeCurrent = kGamemodeSagewind;
    FireSignalNoArgs(&g_signalhub, 251);
    g_gamemodeCurrent = kGamemodeNone;
    PGameTelemetry()->m_playState = 1;
    FireSignalNoArgs(&g_signalhub, 251);
    EXPECT_EQ(PGameTelemetry()->m_cEvent, 1);
}

TEST(Telemetry, CategoryKeysAndSessionFallbacks)
{
    struct SCase
    {
        int32_t index;
        const char *psz;
    };
    const SCase acase[] = {{-1, "nil"}, {1, "gi"},    {2, "g"},     {4, "stn"},
                           {9, "mem"},  {0, nullptr}, {10, nullptr}};
    for (const SCase &c : acase) {
        const char *psz = PszTelemetryCategory(c.index);
        if (c.psz)
            EXPECT_STREQ(psz, c.psz) << c.index;
        else
            EXPECT_EQ(psz, nullptr) << c.index;
    }
    CGameTelemetry telemetry;
    EXPECT_EQ(telemetry.SessionId(), -1);
    telemetry.m_fFixedSessionId = true;
    EXPECT_NE(telemetry.SessionId(), -1);
    telemetry.m_sessionIdRecord = 44;
    EXPECT_EQ(telemetry.SessionId(), 44);
    telemetry.m_sessionIdCached = 55;
    EXPECT_EQ(telemetry.SessionId(), 55);
}

} // namespace
