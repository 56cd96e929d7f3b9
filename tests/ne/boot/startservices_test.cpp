#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/rawinput/rawinput.h"
#include "extern/standin/window/window.h"
#include "ne/boot/inputcallbacks.h"
#include "ne/boot/startservices.h"
#include "ne/input/inputeventqueue.h"
#include "ne/profile/virtualkey.h"
#include "tests/extern/qvapp/fakeapp.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace qv;

constexpr uint16_t kMakeA = 30;
constexpr uint16_t kVkA = 0x41;

// The latency service as the frame sees it: the markers it was given.
class RecordingReflex final : public IQvReflex
{
public:
    void Init() override {}
    const char *ParseCommandLine(const char *) override { return nullptr; }
    void ApplyConfig(const SQvGraphicsConfig &) override {}
    void SetMarker(uint32_t marker, uint32_t) override { markers.push_back(marker); }
    void Sleep() override {}
    void SetFrameId(uint32_t) override {}
    void DetectSupport(uint32_t) override {}
    bool FIsReflexSupported() override { return false; }
    bool FIsMarkerSupported() override { return false; }
    void DetectFrameGenSupport(uint32_t) override {}
    bool FIsFrameGenSupported() override { return false; }
    uint32_t SetOptions(uint32_t, bool) override { return 0; }
    void *PPreviousFrameToken() override { return nullptr; }
    void *PRenderFrameToken() override { return nullptr; }
    uint32_t FrameId() override { return 0; }
    uint32_t FrameGenMode() override { return 0; }
    bool FLowLatencyOn() override { return false; }
    bool FMarkersOn() override { return false; }
    bool FOptionsUnlocked() override { return false; }
    bool FFrameGenOffInMenus() override { return false; }

    std::vector<uint32_t> markers;
};

class CRecordingSink final : public CInputSink
{
public:
    CRecordingSink() : CInputSink(kcInputSink - 1, 0xFFFFFFFFu) {}
    bool HandleEvent(const SInputEvent *pevent) override
    {
        if (pevent->m_inevk != INEVK_FrameState)
            events.push_back(*pevent);
        return false;
    }
    std::vector<SInputEvent> events;
};

// The platform started as the engine starts it, with a game window of this thread whose frames
// the test runs.
class StartServicesTest : public testing::Test
{
protected:
    StartServicesTest()
    {
        rawin::Reset();
        EXPECT_TRUE(StartServices());
        EXPECT_TRUE(GetLog()->Start());
        m_preflexOld = SwapServiceForTest(kSlotReflex, &m_reflex);
        m_app.config.Fullscreen = false;
        m_app.config.WindowWidth = m_app.config.UserWindowWidth = 800;
        m_app.config.WindowHeight = m_app.config.UserWindowHeight = 600;
        g_inputq.ResizeScreen(nullptr, m_app.config, true);
        m_window.LoadSystemMenuText();
        m_window.CreateGameWindow({nullptr, nullptr, kWindowModeShow});
        Frame();
        g_inputq.Drain();
        g_inputq.AttachSink(&m_sink);
    }
    ~StartServicesTest() override
    {
        if (wnd::IsWindow(m_window.PWindowHandle()))
            wnd::DestroyWindow(m_window.PWindowHandle());
        Pump();
        wnd::UnregisterClass(kszWindowClass);
        SwapServiceForTest(kSlotReflex, m_preflexOld);
        DestroyServices();
    }

    static void Pump()
    {
        wnd::SMsg msg{};
        while (wnd::PeekMessage(&msg, true))
            wnd::DispatchMessage(&msg);
    }

    // The message thread's part, then one frame of the game window.
    void Frame()
    {
        Pump();
        m_window.Update(0.016f);
    }

    void Submit(const rawin::SRawInput &rec)
    {
        ASSERT_TRUE(wnd::SubmitRawInput(m_window.PWindowHandle(), &rec, sizeof(rec)));
    }

    qmtest::ScopedHome m_home{"startservices"};
    qmtest::FakeApp m_app;
    QvGameStateImpl m_state{nullptr, &m_app, nullptr};
    QvGameWindowImpl m_window{nullptr, &m_app, &m_state};
    RecordingReflex m_reflex;
    void *m_preflexOld = nullptr;
    CRecordingSink m_sink;
};

TEST_F(StartServicesTest, KeyFromTheWindowReachesTheEngineQueueOnTheNextFrame)
{
    IQvInput *pinput = GetInput();
    ASSERT_NE(pinput, nullptr);
    EXPECT_EQ(pinput->PGameInterface(), PInputCallbacks());
    ASSERT_TRUE(pinput->FIsInitialized());

    rawin::SetKeyName(kMakeA, u"a");
    Submit(rawin::KeyRecord(kMakeA, 0, kVkA));
    Frame();
    EXPECT_EQ(pinput->ButtonState(kMakeA, 0), 6);
    EXPECT_EQ(pinput->ButtonName(kMakeA), "A");
    wnd::PostMessage(m_window.PWindowHandle(), 0x102, 'a', 1); // the character the key typed
    Frame();
    EXPECT_EQ(pinput->ButtonState(kMakeA, 0), 4);
    EXPECT_EQ(pinput->PTypedText(), std::vector<uint32_t>{'a'});
    g_inputq.Drain(); // the engine's next frame
    ASSERT_FALSE(m_sink.events.empty());
    EXPECT_EQ(m_sink.events[0].m_inevk, INEVK_KeyDown);
    EXPECT_EQ(m_sink.events[0].m_key, VirtualKeyIndex(kVkA));

    Submit(rawin::KeyRecord(kMakeA, rawin::kKeyBreak, kVkA));
    Frame();
    EXPECT_EQ(pinput->ButtonState(kMakeA, 0), 9);
    Frame();
    EXPECT_EQ(pinput->ButtonState(kMakeA, 0), 1);
}

TEST_F(StartServicesTest, LeftClickSetsThePointerFlagAndFlashesTheLatencyMarker)
{
    Submit(rawin::MouseRecord(0, rawin::kLeftDown, 0, 0, 0));
    Frame();
    EXPECT_EQ(GetInput()->ButtonState(kCodeMouseLeft, 0), 6);
    EXPECT_TRUE(g_inputq.ButtonFlags() & kgrfInputLeft);
    EXPECT_EQ(m_reflex.markers, std::vector<uint32_t>{kReflexMarkerTriggerFlash});
    Frame(); // held: no second flash
    EXPECT_EQ(m_reflex.markers.size(), 1u);
    Submit(rawin::MouseRecord(0, rawin::kLeftUp, 0, 0, 0));
    Frame();
    EXPECT_FALSE(g_inputq.ButtonFlags() & kgrfInputLeft);
}

} // namespace
