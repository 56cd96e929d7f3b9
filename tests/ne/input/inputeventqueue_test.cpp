#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "ne/core/frameclock.h"
#include "ne/core/servicelinks.h"
#include "ne/input/inputeventqueue.h"
#include "ne/input/usermgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kgrfAllKinds = 0xFFFFFFFFu;
constexpr uint32_t kcxScreen = 1920;
constexpr uint32_t kcyScreen = 1080;

// Key indexes used below.
constexpr int32_t kKeyA = 15;
constexpr int32_t kKeyDigit2 = 43;
constexpr int32_t kKeyUp = 14;
constexpr int32_t kKeyPad5 = 82;
constexpr int32_t kKeyPad8 = 85;

// Records what it is given; consumes the kinds of grfConsume.
class CRecordingSink final : public CInputSink
{
public:
    CRecordingSink(int32_t iSlot, uint32_t grfMask, uint32_t grfConsume = 0)
        : CInputSink(iSlot, grfMask), m_grfConsume(grfConsume)
    {
    }
    bool HandleEvent(const SInputEvent *pevent) override
    {
        m_aevent.push_back(*pevent);
        return (m_grfConsume >> pevent->m_inevk) & 1;
    }
    std::vector<int32_t> Kinds() const
    {
        std::vector<int32_t> a;
        for (const SInputEvent &event : m_aevent)
            a.push_back(event.m_inevk);
        return a;
    }

    uint32_t m_grfConsume;
    std::vector<SInputEvent> m_aevent;
};

// A queue of its own in zeroed storage (the queue's lock expects static or zeroed storage), with
// a known screen size, the real-time clock at tick 0 and the sinks detached at the end.
class InputQueueTest : public testing::Test
{
protected:
    InputQueueTest()
    {
        m_pb = std::make_unique<unsigned char[]>(sizeof(CInputEventQueue) + alignof(CInputEventQueue));
        std::memset(m_pb.get(), 0, sizeof(CInputEventQueue) + alignof(CInputEventQueue));
        void *pv = m_pb.get();
        size_t cb = sizeof(CInputEventQueue) + alignof(CInputEventQueue);
        m_pq = new (std::align(alignof(CInputEventQueue), sizeof(CInputEventQueue), pv, cb)) CInputEventQueue;
        qv::SQvGraphicsConfig config;
        config.Fullscreen = false;
        config.WindowWidth = kcxScreen;
        config.WindowHeight = kcyScreen;
        m_pq->ResizeScreen(nullptr, config, false);
        g_frameclock.m_clkReal.m_tick = 0;
        g_fKeyboardActive = false;
    }
    // The test's sinks are gone by now; the queue never reads them again.
    ~InputQueueTest() override
    {
        m_pq->~CInputEventQueue();
        g_fKeyboardActive = false;
    }

    void Attach(CRecordingSink *psink) { m_pq->AttachSink(psink); }

    std::unique_ptr<unsigned char[]> m_pb;
    CInputEventQueue *m_pq;
};

// Kinds delivered to the sink, without the closing frame-state event.
std::vector<int32_t> KindsBeforeFrameState(const CRecordingSink &sink)
{
    std::vector<int32_t> a = sink.Kinds();
    EXPECT_FALSE(a.empty());
    if (!a.empty() && a.back() == INEVK_FrameState)
        a.pop_back();
    return a;
}

TEST_F(InputQueueTest, QuickSecondClickIsADoubleAndAThirdIsAPlainPressAgain)
{
    const struct
    {
        uint32_t grf;
        int32_t down, up, dbl;
    } kaButton[] = {
        {kgrfInputLeft, INEVK_LeftDown, INEVK_LeftUp, INEVK_LeftDouble},
        {kgrfInputMiddle, INEVK_MiddleDown, INEVK_MiddleUp, INEVK_MiddleDouble},
        {kgrfInputRight, INEVK_RightDown, INEVK_RightUp, INEVK_RightDouble},
    };
    for (const auto &b : kaButton) {
        CRecordingSink sink(1, kgrfAllKinds);
        m_pq->AttachSink(&sink);
        g_frameclock.m_clkReal.m_tick = 10000;
        m_pq->SetPointer(5, 5, 0, b.grf, false);
        m_pq->SetPointer(5, 5, 0, 0, false);
        g_frameclock.m_clkReal.m_tick = 10000 + TICKS_PER_SECOND / 4; // 0.25 s later
        m_pq->SetPointer(5, 5, 0, b.grf, false);
        m_pq->SetPointer(5, 5, 0, 0, false);
        m_pq->SetPointer(5, 5, 0, b.grf, false); // right after the double
        m_pq->SetPointer(5, 5, 0, 0, false);
        g_frameclock.m_clkReal.m_tick = 20000; // long after: a plain press
        m_pq->SetPointer(5, 5, 0, b.grf, false);
        m_pq->Drain();
        EXPECT_EQ(KindsBeforeFrameState(sink),
                  (std::vector<int32_t>{b.down, b.up, b.dbl, b.up, b.down, b.up, b.down}));
        EXPECT_EQ(sink.m_aevent[0].m_grf, b.grf);
        EXPECT_EQ(sink.m_aevent[0].m_key, -1);
        m_pq->SetPointer(5, 5, 0, 0, false);
        m_pq->DetachSink(&sink);
        m_pq->Drain();
    }
}

TEST_F(InputQueueTest, ClickSlowerThanAQuarterSecondIsTwoPresses)
{
    CRecordingSink sink(0, kgrfAllKinds);
    Attach(&sink);
    m_pq->SetPointer(0, 0, 0, kgrfInputLeft, false);
    m_pq->SetPointer(0, 0, 0, 0, false);
    g_frameclock.m_clkReal.m_tick = TICKS_PER_SECOND / 4 + 1;
    m_pq->SetPointer(0, 0, 0, kgrfInputLeft, false);
    m_pq->Drain();
    EXPECT_EQ(KindsBeforeFrameState(sink),
              (std::vector<int32_t>{INEVK_LeftDown, INEVK_LeftUp, INEVK_LeftDown}));
}

TEST_F(InputQueueTest, PointerIsClampedAndMovesAreReportedOnlyWhenAskedAndChanged)
{
    CRecordingSink sink(0, kgrfAllKinds);
    Attach(&sink);
    m_pq->SetPointer(-50.0f, 5000.0f, 0, 0, true);
    EXPECT_EQ(m_pq->PointerX(), 0.0f);
    EXPECT_EQ(m_pq->PointerY(), float(kcyScreen));
    m_pq->SetPointer(0.00005f, float(kcyScreen) - 0.00005f, 0, 0, true); // nearly equal: no move
    m_pq->SetPointer(300.0f, 200.0f, 0, 0, false);                       // silent
    EXPECT_EQ(m_pq->PointerX(), 300.0f);
    EXPECT_EQ(m_pq->PointerY(), 200.0f);
    m_pq->SetPointer(300.0f, 200.0f, 0.5f, 0, true); // moved since the last report, and a wheel
    m_pq->Drain();
    ASSERT_EQ(KindsBeforeFrameState(sink), (std::vector<int32_t>{INEVK_Move, INEVK_Move, INEVK_Wheel}));
    EXPECT_EQ(sink.m_aevent[0].m_x, 0.0f);
    EXPECT_EQ(sink.m_aevent[0].m_y, float(kcyScreen));
    EXPECT_EQ(sink.m_aevent[1].m_x, 300.0f);
    EXPECT_EQ(sink.m_aevent[2].m_wheel, 0.5f);
    EXPECT_EQ(sink.m_aevent[1].m_arFill[0], 1.0f);
    EXPECT_EQ(sink.m_aevent[1].m_nUnused, -1);
}

TEST_F(InputQueueTest, KeyPressesAndReleasesFollowTheKeyState)
{
    CRecordingSink sink(0, kgrfAllKinds, 1u << INEVK_KeyDown); // no characters
    Attach(&sink);
    m_pq->PushKeyEvent(kKeyA, true, false, false, true, 0, 0);
    m_pq->PushKeyEvent(kKeyA, true, false, false, true, 0, 0); // held, repeats not allowed
    m_pq->PushKeyEvent(kKeyA, true, true, false, true, 0, 0);  // a repeat
    m_pq->PushKeyEvent(kKeyA, false, false, false, true, 0, 0);
    m_pq->PushKeyEvent(kKeyA, false, false, false, true, 0, 0); // not down any more
    m_pq->PushKeyEvent(-1, true, true, false, true, 0, 0);
    m_pq->PushKeyEvent(kcInputKey, true, true, false, true, 0, 0);
    m_pq->Drain();
    ASSERT_EQ(KindsBeforeFrameState(sink), (std::vector<int32_t>{INEVK_KeyDown, INEVK_KeyDown, INEVK_KeyUp}));
    EXPECT_EQ(sink.m_aevent[0].m_grf & kgrfInputRepeat, 0u);
    EXPECT_EQ(sink.m_aevent[1].m_grf & kgrfInputRepeat, kgrfInputRepeat);
    EXPECT_EQ(sink.m_aevent[2].m_key, kKeyA);
}

TEST_F(InputQueueTest, UnconsumedKeyDownsYieldTheirCharacterInTheSameDrain)
{
    const struct
    {
        int32_t key;
        uint32_t grf;
        bool fCapsLock;
        bool fNumLock;
        int32_t keyDelivered; // -1: nothing queued
        uint16_t ch;          // 0: no character event
    } kaCase[] = {
        {kKeyDigit2, kgrfInputShift, false, true, kKeyDigit2, '@'},
        {kKeyA, kgrfInputCtrl, false, true, kKeyA, 'a'},
        {kKeyA, kgrfInputCtrl | kgrfInputShift, false, true, kKeyA, 'a'},
        {kKeyA, 0, true, true, kKeyA, 'A'}, // Caps Lock acts as Shift on letters
        {kKeyDigit2, 0, true, true, kKeyDigit2, '2'},
        {kKeyPad8, 0, false, false, kKeyUp, 0}, // the pad as navigation block
        {kKeyPad8, kgrfInputShift, false, true, kKeyUp, 0},
        {kKeyPad8, 0, false, true, kKeyPad8, '8'},
        {kKeyPad5, 0, false, false, -1, 0},
        {60, kgrfInputCtrl, false, true, 60, 29},
        {1, kgrfInputCtrl, false, true, 1, 106},
    };
    for (const auto &c : kaCase) {
        CRecordingSink sink(3, kgrfAllKinds);
        m_pq->AttachSink(&sink);
        m_pq->PushKeyEvent(c.key, true, true, c.fCapsLock, c.fNumLock, c.grf, 0);
        m_pq->Drain();
        std::vector<int32_t> aExpected;
        if (c.keyDelivered >= 0)
            aExpected.push_back(INEVK_KeyDown);
        if (c.ch)
            aExpected.push_back(INEVK_Char);
        aExpected.push_back(INEVK_FrameState);
        EXPECT_EQ(sink.Kinds(), aExpected) << c.key;
        if (c.keyDelivered >= 0) {
            EXPECT_EQ(sink.m_aevent[0].m_key, c.keyDelivered) << c.key;
        }
        if (c.ch) {
            EXPECT_EQ(sink.m_aevent[1].m_ch, c.ch) << c.key;
            EXPECT_EQ(sink.m_aevent[1].m_key, c.keyDelivered) << c.key;
        }
        m_pq->PushKeyEvent(c.keyDelivered, false, false, false, true, 0, 0);
        m_pq->DetachSink(&sink);
        m_pq->Drain();
    }
}

TEST_F(InputQueueTest, GivenCharacterWinsAndAConsumedKeyDownYieldsNone)
{
    CRecordingSink consumer(0, 1u << INEVK_KeyDown, 1u << INEVK_KeyDown);
    CRecordingSink later(1, kgrfAllKinds);
    Attach(&consumer);
    Attach(&later);
    m_pq->PushKeyEvent(kKeyA, true, true, false, true, 0, 0);
    m_pq->Drain();
    EXPECT_EQ(later.Kinds(), (std::vector<int32_t>{INEVK_FrameState}));

    m_pq->DetachSink(&consumer);
    m_pq->PushKeyEvent(kKeyA, false, false, false, true, 0, 0);
    m_pq->PushKeyEvent(kKeyA, true, true, false, true, 0, u'\u00e9');
    m_pq->Drain();
    ASSERT_EQ(later.m_aevent.size(), 5u);
    EXPECT_EQ(later.m_aevent[3].m_inevk, INEVK_Char);
    EXPECT_EQ(later.m_aevent[3].m_ch, u'\u00e9');
}

TEST_F(InputQueueTest, FocusSinkTakesPointerEventsOnlyWhileSlotZeroIsEmpty)
{
    CRecordingSink focus(5, 0);
    CRecordingSink slot(2, kgrfAllKinds);
    Attach(&focus);
    Attach(&slot);
    m_pq->SetFocusSink(&focus);
    EXPECT_TRUE(m_pq->FIsFocusSink(&focus));
    m_pq->SetPointer(10, 10, 0, 0, true);
    m_pq->PushKeyEvent(kKeyA, true, true, false, true, 0, 0);
    m_pq->Drain();
    // Key events bypass the focus; pointer events and the frame state do not.
    EXPECT_EQ(focus.Kinds(), (std::vector<int32_t>{INEVK_Move, INEVK_FrameState}));
    EXPECT_EQ(slot.Kinds(), (std::vector<int32_t>{INEVK_KeyDown, INEVK_Char}));
    m_pq->ReleaseFocus(&focus);
    EXPECT_FALSE(m_pq->FIsFocusSink(&focus));
    EXPECT_EQ(focus.m_aevent.back().m_inevk, INEVK_FocusLost);

    // With a sink in slot 0 the focus is bypassed.
    CRecordingSink first(0, kgrfAllKinds);
    Attach(&first);
    m_pq->SetFocusSink(&focus);
    m_pq->SetPointer(20, 20, 0, 0, true);
    m_pq->Drain();
    EXPECT_EQ(first.Kinds(), (std::vector<int32_t>{INEVK_Move, INEVK_FrameState}));
    EXPECT_EQ(focus.m_aevent.back().m_inevk, INEVK_FocusLost);
}

TEST_F(InputQueueTest, KeyboardActiveDiscardsEverythingIncludingTheFrameState)
{
    CRecordingSink sink(0, kgrfAllKinds);
    Attach(&sink);
    m_pq->SetPointer(10, 10, 0, kgrfInputLeft, true);
    m_pq->PushKeyEvent(kKeyA, true, true, false, true, 0, 0);
    g_fKeyboardActive = true;
    m_pq->Drain();
    EXPECT_TRUE(sink.m_aevent.empty());
    g_fKeyboardActive = false;
    m_pq->Drain();
    EXPECT_EQ(sink.Kinds(), (std::vector<int32_t>{INEVK_FrameState}));
    EXPECT_EQ(sink.m_aevent[0].m_grf, 0u);
    EXPECT_EQ(sink.m_aevent[0].m_x, 10.0f);
}

TEST_F(InputQueueTest, ActivityResetsTheIdleState)
{
    CRecordingSink sink(0, kgrfAllKinds);
    Attach(&sink);
    g_usermgr.SetIdleState(kIdleLongIdle);
    m_pq->Drain(); // the frame state alone is no activity
    EXPECT_EQ(g_usermgr.m_idleState, kIdleLongIdle);
    m_pq->SetPointer(0, 0, 1.0f, 0, false);
    m_pq->Drain();
    EXPECT_EQ(g_usermgr.m_idleState, kIdleActive);
}

TEST_F(InputQueueTest, FullRingKeepsTheFirstEventsAndDropsTheRest)
{
    CRecordingSink sink(0, kgrfAllKinds);
    Attach(&sink);
    const uint32_t cDroppedBefore = m_pq->CDropped();
    for (int i = 0; i < kcInputEvent + 100; ++i)
        m_pq->SetPointer(0, 0, float(i + 1), 0, false);
    EXPECT_EQ(m_pq->CDropped() - cDroppedBefore, 100u);
    const SCoreLogSink logsinkOld = g_corelogsink;
    static std::vector<std::string> s_lines;
    s_lines.clear();
    g_corelogsink.pfnLogV = [](const char *pszChannel, const char *pszFormat, va_list args) {
        char sz[256];
        std::vsnprintf(sz, sizeof(sz), pszFormat, args);
        s_lines.push_back(std::string(pszChannel) + "|" + sz);
    };
    m_pq->Drain();
    m_pq->Drain(); // reported once
    g_corelogsink = logsinkOld;
    EXPECT_EQ(s_lines, std::vector<std::string>{"input|The input event queue was full: 100 events dropped"});
    ASSERT_EQ(sink.m_aevent.size(), size_t(kcInputEvent) + 2); // and a frame-state event per drain
    EXPECT_EQ(sink.m_aevent[kcInputEvent - 1].m_wheel, float(kcInputEvent));
    sink.m_aevent.clear();
    m_pq->SetPointer(0, 0, 7.0f, 0, false);
    m_pq->Drain();
    EXPECT_EQ(sink.Kinds(), (std::vector<int32_t>{INEVK_Wheel, INEVK_FrameState}));
}

TEST_F(InputQueueTest, ResizeTakesOverTheSizeAndInitCentresThePointer)
{
    qv::SQvGraphicsConfig config;
    config.Fullscreen = true;
    config.FullscreenWidth = 2560;
    config.FullscreenHeight = 1440;
    config.WindowWidth = 800;
    config.WindowHeight = 600;
    m_pq->ResizeScreen(nullptr, config, false);
    EXPECT_EQ(m_pq->DxScreen(), 2560u);
    EXPECT_EQ(m_pq->DyScreen(), 1440u);
    config.Fullscreen = false;
    m_pq->ResizeScreen(nullptr, config, true);
    EXPECT_EQ(m_pq->DxScreen(), 800u);
    EXPECT_EQ(m_pq->DyScreen(), 600u);

    CRecordingSink sink(0, kgrfAllKinds);
    Attach(&sink);
    m_pq->Init();
    EXPECT_EQ(m_pq->PointerX(), 400.0f);
    EXPECT_EQ(m_pq->PointerY(), 300.0f);
    m_pq->Drain();
    EXPECT_EQ(sink.Kinds(), (std::vector<int32_t>{INEVK_Move, INEVK_FrameState}));
}

TEST_F(InputQueueTest, ProducerThreadAndDrainingMainThreadLoseNothing)
{
    constexpr int kcKeyPress = 1000;
    CRecordingSink sink(0, 1u << INEVK_KeyDown | 1u << INEVK_KeyUp);
    Attach(&sink);
    std::thread producer([this] {
        for (int i = 0; i < kcKeyPress; ++i) {
            m_pq->PushKeyEvent(kKeyA, true, false, false, true, 0, 0);
            m_pq->PushKeyEvent(kKeyA, false, false, false, true, 0, 0);
        }
    });
    while (sink.m_aevent.size() < 2 * size_t(kcKeyPress)) {
        m_pq->Drain();
        std::this_thread::yield();
    }
    producer.join();
    m_pq->Drain();
    ASSERT_EQ(sink.m_aevent.size(), 2 * size_t(kcKeyPress));
    for (size_t i = 0; i < sink.m_aevent.size(); ++i)
        EXPECT_EQ(sink.m_aevent[i].m_inevk, i % 2 ? INEVK_KeyUp : INEVK_KeyDown) << i;
}

} // namespace
