#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "ne/boot/inputcallbacks.h"
#include "ne/core/frameclock.h"
#include "ne/input/inputeventqueue.h"
#include "ne/input/usermgr.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kVkA = 0x41;

class CRecordingSink final : public CInputSink
{
public:
    CRecordingSink() : CInputSink(kcInputSink - 1, 0xFFFFFFFFu) {}
    bool HandleEvent(const SInputEvent *pevent) override
    {
        if (pevent->m_inevk != INEVK_FrameState)
            m_aevent.push_back(*pevent);
        return false;
    }
    std::vector<SInputEvent> m_aevent;
};

// The global queue on an 800 x 600 screen with no button or modifier held, emptied, and a sink
// that records what the callbacks queue.
class InputCallbacksTest : public testing::Test
{
protected:
    InputCallbacksTest()
    {
        qv::SQvGraphicsConfig config;
        config.Fullscreen = false;
        config.WindowWidth = 800;
        config.WindowHeight = 600;
        g_inputq.ResizeScreen(nullptr, config, true);
        g_fKeyboardActive = false;
        g_frameclock.m_clkReal.m_tick = 0;
        g_inputq.SetPointer(100, 100, 0, 0, false);
        PInputCallbacks()->OnKeyEvent(0x10, false, false, false, false); // clears the modifiers
        g_inputq.Drain();
        g_inputq.AttachSink(&m_sink);
    }

    std::vector<SInputEvent> Drained()
    {
        m_sink.m_aevent.clear();
        g_inputq.Drain();
        return m_sink.m_aevent;
    }

    CRecordingSink m_sink; // detaches itself
};

TEST_F(InputCallbacksTest, MouseButtonsSetTheirFlagAtTheCurrentPosition)
{
    const struct
    {
        int32_t code;
        uint32_t grf;
        int32_t inevkDown;
        int32_t inevkUp;
    } kaCase[] = {
        {300, kgrfInputMiddle, INEVK_MiddleDown, INEVK_MiddleUp},
        {301, kgrfInputLeft, INEVK_LeftDown, INEVK_LeftUp},
        {302, kgrfInputRight, INEVK_RightDown, INEVK_RightUp},
    };
    for (const auto &c : kaCase) {
        PInputCallbacks()->OnMouseButton(c.code, true);
        EXPECT_EQ(g_inputq.ButtonFlags(), c.grf);
        std::vector<SInputEvent> aevent = Drained();
        ASSERT_EQ(aevent.size(), 1u);
        EXPECT_EQ(aevent[0].m_inevk, c.inevkDown);
        EXPECT_EQ(aevent[0].m_x, 100.0f);
        g_frameclock.m_clkReal.m_tick += TICKS_PER_SECOND; // no double click next time
        PInputCallbacks()->OnMouseButton(c.code, false);
        EXPECT_EQ(g_inputq.ButtonFlags(), 0u);
        aevent = Drained();
        ASSERT_EQ(aevent.size(), 1u);
        EXPECT_EQ(aevent[0].m_inevk, c.inevkUp);
    }
    PInputCallbacks()->OnMouseButton(303, true);
    EXPECT_EQ(g_inputq.ButtonFlags(), 0u);
    EXPECT_TRUE(Drained().empty());
}

TEST_F(InputCallbacksTest, WheelNotchIsOne255thAndKeepsTheButtons)
{
    PInputCallbacks()->OnMouseButton(302, true);
    Drained();
    PInputCallbacks()->OnMouseWheel(-120);
    const std::vector<SInputEvent> aevent = Drained();
    ASSERT_EQ(aevent.size(), 1u);
    EXPECT_EQ(aevent[0].m_inevk, INEVK_Wheel);
    EXPECT_NEAR(aevent[0].m_wheel, -1.0f / 255.0f, 1e-7f);
    EXPECT_EQ(aevent[0].m_grf, kgrfInputRight);
    PInputCallbacks()->OnMouseButton(302, false);
}

TEST_F(InputCallbacksTest, PointerMovesInsideTheRangeAreScaledToTheScreen)
{
    const struct
    {
        float x, y;
        bool fInside;
        float xScreen, yScreen; // pointer afterwards
    } kaCase[] = {
        {0.5f, 0.25f, true, 400.0f, 150.0f},   {1.2f, 0.5f, false, 400.0f, 150.0f},
        {0.5f, -0.01f, false, 400.0f, 150.0f}, {1.0f, 0.0f, true, 800.0f, 0.0f},
        {0.0f, 1.0f, true, 0.0f, 600.0f},
    };
    for (const auto &c : kaCase) {
        PInputCallbacks()->OnPointerMove(c.x, c.y);
        EXPECT_EQ(g_fPointerInside.load(), c.fInside) << c.x << " " << c.y;
        EXPECT_EQ(g_inputq.PointerX(), c.xScreen) << c.x << " " << c.y;
        EXPECT_EQ(g_inputq.PointerY(), c.yScreen) << c.x << " " << c.y;
        const std::vector<SInputEvent> aevent = Drained();
        EXPECT_EQ(aevent.size(), c.fInside ? 1u : 0u) << c.x << " " << c.y;
        if (!aevent.empty()) {
            EXPECT_EQ(aevent[0].m_inevk, INEVK_Move);
        }
    }
}

TEST_F(InputCallbacksTest, KeysArriveByKeyIndexWithTheirModifiers)
{
    PInputCallbacks()->OnMouseButton(301, true);
    Drained();
    PInputCallbacks()->OnKeyEvent(kVkA, true, true, false, true);
    std::vector<SInputEvent> aevent = Drained();
    ASSERT_EQ(aevent.size(), 2u);
    EXPECT_EQ(aevent[0].m_inevk, INEVK_KeyDown);
    EXPECT_EQ(aevent[0].m_key, 15);
    EXPECT_EQ(aevent[0].m_grf, kgrfInputLeft | kgrfInputShift | kgrfInputCtrl | kgrfInputRepeat);
    EXPECT_EQ(aevent[1].m_inevk, INEVK_Char);
    EXPECT_EQ(aevent[1].m_ch, u'a'); // Ctrl wins over Shift

    // A false modifier clears its bit; the release carries no repeat bit.
    PInputCallbacks()->OnKeyEvent(kVkA, false, false, true, false);
    aevent = Drained();
    ASSERT_EQ(aevent.size(), 1u);
    EXPECT_EQ(aevent[0].m_inevk, INEVK_KeyUp);
    EXPECT_EQ(aevent[0].m_grf, kgrfInputLeft | kgrfInputAlt);

    PInputCallbacks()->OnKeyEvent(0x5B, true, false, false, false); // a Windows key: not a key index
    EXPECT_TRUE(Drained().empty());
    PInputCallbacks()->OnMouseButton(301, false);
}

TEST_F(InputCallbacksTest, ButtonNamesPassUnchanged)
{
    std::string stream = "[";
    EXPECT_TRUE(PInputCallbacks()->DecorateButtonName(&stream, 301, "LMB"));
    EXPECT_EQ(stream, "[LMB");
    EXPECT_TRUE(PInputCallbacks()->DecorateButtonName(&stream, 0, nullptr));
    EXPECT_EQ(stream, "[LMB");
}

} // namespace
