#include "extern/standin/window/window.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr char kszClass[] = "WindowTestClass";

// What the test procedure saw, in order; the procedure runs on whichever thread dispatches.
struct SSeen
{
    std::mutex lock;
    std::vector<uint32_t> messages;
} s_seen;

intptr_t RecordingProc(wnd::HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard<std::mutex> guard(s_seen.lock);
        s_seen.messages.push_back(message);
    }
    return wnd::DefWindowProc(hwnd, message, wParam, lParam);
}

class WindowTest : public testing::Test
{
protected:
    WindowTest()
    {
        wnd::RegisterClass({wnd::kCsDblClks, RecordingProc, nullptr, kszClass});
        Drain();
        std::lock_guard<std::mutex> guard(s_seen.lock);
        s_seen.messages.clear();
    }
    ~WindowTest() override
    {
        for (wnd::HWnd hwnd : m_ahwnd)
            if (wnd::IsWindow(hwnd))
                wnd::DestroyWindow(hwnd);
        Drain();
        wnd::UnregisterClass(kszClass);
    }

    wnd::HWnd Create(uint32_t style = wnd::kWsOverlappedWindow)
    {
        const wnd::HWnd hwnd = wnd::CreateWindowEx(0, kszClass, "test", style, 10, 20, 640, 480, nullptr);
        m_ahwnd.push_back(hwnd);
        return hwnd;
    }

    // The calling thread's posted messages, taken without dispatching.
    static std::vector<wnd::SMsg> Drain()
    {
        std::vector<wnd::SMsg> msgs;
        wnd::SMsg msg{};
        while (wnd::PeekMessage(&msg, true))
            msgs.push_back(msg);
        return msgs;
    }

    static std::vector<uint32_t> Numbers(const std::vector<wnd::SMsg> &msgs)
    {
        std::vector<uint32_t> numbers;
        for (const wnd::SMsg &msg : msgs)
            numbers.push_back(msg.message);
        return numbers;
    }

    std::vector<wnd::HWnd> m_ahwnd;
};

TEST_F(WindowTest, PostedMessagesReachTheOwnerInOrderAndQuitComesLast)
{
    std::vector<uintptr_t> received;
    std::thread owner([&] {
        const wnd::HWnd hwnd = Create();
        wnd::PostQuitMessage(7); // delivered only once the posted messages are done
        std::thread poster([hwnd] {
            for (uintptr_t i = 0; i < 100; ++i)
                wnd::PostMessage(hwnd, wnd::kWmUser, i, 0);
        });
        poster.join();
        wnd::SMsg msg{};
        while (wnd::GetMessage(&msg) > 0)
            received.push_back(msg.wParam);
        EXPECT_EQ(msg.message, wnd::kWmQuit);
        EXPECT_EQ(msg.wParam, 7u);
    });
    owner.join();
    ASSERT_EQ(received.size(), 100u);
    for (uintptr_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i], i);
}

TEST_F(WindowTest, WindowsAndQueueEndWithTheirThread)
{
    wnd::HWnd hwnd = nullptr;
    uint32_t tid = 0;
    std::thread owner([&] {
        hwnd = Create();
        tid = wnd::GetWindowThreadId(hwnd);
    });
    owner.join();
    EXPECT_FALSE(wnd::IsWindow(hwnd));
    EXPECT_FALSE(wnd::PostMessage(hwnd, wnd::kWmUser, 0, 0));
    EXPECT_EQ(wnd::GetLastError(), wnd::kErrorInvalidWindowHandle);
    EXPECT_FALSE(wnd::PostThreadMessage(tid, wnd::kWmQuit, 0, 0));
    EXPECT_EQ(wnd::GetLastError(), wnd::kErrorInvalidThreadId);
}

TEST_F(WindowTest, AltF4EndsInCloseAndDestroysTheWindow)
{
    const wnd::HWnd hwnd = Create();
    wnd::SendMessage(hwnd, wnd::kWmSysKeyDown, wnd::kVkF4, wnd::kKeyAltDown);
    EXPECT_FALSE(wnd::IsWindow(hwnd));
    std::lock_guard<std::mutex> guard(s_seen.lock);
    EXPECT_EQ(s_seen.messages, (std::vector<uint32_t>{wnd::kWmSysKeyDown, wnd::kWmSysCommand, wnd::kWmClose,
                                                      wnd::kWmDestroy}));
}

TEST_F(WindowTest, OnlyTheOwnerMayDestroyAWindow)
{
    const wnd::HWnd hwnd = Create();
    std::thread other([hwnd] {
        EXPECT_FALSE(wnd::DestroyWindow(hwnd));
        EXPECT_EQ(wnd::GetLastError(), wnd::kErrorAccessDenied);
    });
    other.join();
    EXPECT_TRUE(wnd::IsWindow(hwnd));
}

TEST_F(WindowTest, ShowingActivatesAndMovesTheActivationAway)
{
    const wnd::HWnd first = Create();
    const wnd::HWnd second = Create();
    wnd::ShowWindow(first, wnd::kSwShowMinNoActive);
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(wnd::IsIconic(first));

    wnd::ShowWindow(first, wnd::kSwRestore);
    EXPECT_EQ(Numbers(Drain()), (std::vector<uint32_t>{wnd::kWmNcActivate, wnd::kWmActivate}));
    EXPECT_EQ(wnd::GetForegroundWindow(), first);

    wnd::ShowWindow(second, wnd::kSwShow);
    const std::vector<wnd::SMsg> msgs = Drain();
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].hwnd, first);
    EXPECT_EQ(msgs[1].message, wnd::kWmActivate);
    EXPECT_EQ(msgs[1].wParam, wnd::kWaInactive);
    EXPECT_EQ(msgs[3].hwnd, second);
    EXPECT_EQ(msgs[3].wParam, wnd::kWaActive);

    wnd::ShowWindow(second, wnd::kSwHide);
    EXPECT_EQ(wnd::GetForegroundWindow(), nullptr);
}

TEST_F(WindowTest, ClientAreaIsTheWindowLessItsFrame)
{
    for (uint32_t style : {wnd::kWsOverlappedWindow, wnd::kWsPopup, wnd::kWsPopup | wnd::kWsBorder}) {
        wnd::SRect rc = {100, 50, 100 + 800, 50 + 600};
        ASSERT_TRUE(wnd::AdjustWindowRect(&rc, style, false));
        const wnd::HWnd hwnd = wnd::CreateWindowEx(0, kszClass, "", style, rc.left, rc.top,
                                                   rc.right - rc.left, rc.bottom - rc.top, nullptr);
        m_ahwnd.push_back(hwnd);
        wnd::SRect rcClient{};
        ASSERT_TRUE(wnd::GetClientRect(hwnd, &rcClient));
        EXPECT_EQ(rcClient.right, 800) << style;
        EXPECT_EQ(rcClient.bottom, 600) << style;
        wnd::SPoint pt{0, 0};
        wnd::ClientToScreen(hwnd, &pt);
        EXPECT_EQ(pt.x, 100) << style;
        EXPECT_EQ(pt.y, 50) << style;
    }
}

TEST_F(WindowTest, TopmostFollowsSetWindowPosAndReportsThePositionChange)
{
    const wnd::HWnd hwnd = Create();
    ASSERT_TRUE(wnd::SetWindowPos(hwnd, wnd::kHwndTopmost, 0, 0, 0, 0, wnd::kSwpNoMove | wnd::kSwpNoSize));
    EXPECT_TRUE(wnd::GetWindowLongPtr(hwnd, wnd::kGwlExStyle) & wnd::kWsExTopmost);
    wnd::SRect rc{};
    wnd::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 640); // no size change asked
    const std::vector<uint32_t> numbers = Numbers(Drain());
    EXPECT_EQ(numbers.back(), wnd::kWmWindowPosChanged);
    wnd::SetWindowPos(hwnd, wnd::kHwndNoTopmost, 0, 0, 0, 0, wnd::kSwpNoMove | wnd::kSwpNoSize);
    EXPECT_FALSE(wnd::GetWindowLongPtr(hwnd, wnd::kGwlExStyle) & wnd::kWsExTopmost);
}

TEST_F(WindowTest, SystemMenuExistsOnlyWithItsStyle)
{
    EXPECT_EQ(wnd::GetSystemMenu(Create(wnd::kWsPopup), false), nullptr);
    const wnd::HWnd hwnd = Create();
    const wnd::HMenu hmenu = wnd::GetSystemMenu(hwnd, false);
    ASSERT_NE(hmenu, nullptr);
    const int32_t c = wnd::GetMenuItemCount(hmenu);
    ASSERT_TRUE(wnd::InsertMenuItem(hmenu, uint32_t(c), true, {false, 0x10, "Options", false}));
    wnd::SMenuItem item;
    ASSERT_TRUE(wnd::GetMenuItemByPosition(hmenu, uint32_t(c), &item));
    EXPECT_EQ(item.text, "Options");
    EXPECT_EQ(wnd::CheckMenuItem(hmenu, 0x10, wnd::kMfChecked), wnd::kMfUnchecked);
    EXPECT_EQ(wnd::CheckMenuItem(hmenu, 0x10, wnd::kMfUnchecked), wnd::kMfChecked);
    EXPECT_EQ(wnd::CheckMenuItem(hmenu, 0x20, wnd::kMfChecked), wnd::kMenuItemMissing);
    EXPECT_EQ(wnd::GetSystemMenu(hwnd, true), nullptr);
    EXPECT_EQ(wnd::GetMenuItemCount(hmenu), c);
}

TEST_F(WindowTest, RawInputBlockIsReadOnceThroughItsHandle)
{
    const wnd::HWnd hwnd = Create();
    const uint8_t ab[40] = {1, 2, 3};
    ASSERT_TRUE(wnd::SubmitRawInput(hwnd, ab, sizeof(ab)));
    const std::vector<wnd::SMsg> msgs = Drain();
    ASSERT_EQ(msgs.size(), 1u);
    const intptr_t h = msgs[0].lParam;
    uint32_t cb = 0;
    EXPECT_EQ(wnd::GetRawInputData(h, wnd::kRidInput, nullptr, &cb, 16), wnd::kRawInputError);
    EXPECT_EQ(wnd::GetRawInputData(h, wnd::kRidInput, nullptr, &cb, wnd::kcbRawInputHeader), 0u);
    EXPECT_EQ(cb, sizeof(ab));
    uint8_t abRead[40] = {};
    EXPECT_EQ(wnd::GetRawInputData(h, wnd::kRidInput, abRead, &cb, wnd::kcbRawInputHeader), sizeof(ab));
    EXPECT_EQ(abRead[2], 3);
    EXPECT_EQ(wnd::GetRawInputData(h, wnd::kRidInput, abRead, &cb, wnd::kcbRawInputHeader),
              wnd::kRawInputError);
}

TEST_F(WindowTest, CursorShowsWhileItsCountIsNotNegative)
{
    wnd::SCursorInfo info{};
    const int32_t c = wnd::ShowCursor(false);
    ASSERT_TRUE(wnd::GetCursorInfo(&info));
    EXPECT_EQ((info.flags & wnd::kCursorShowing) != 0, c >= 0);
    EXPECT_EQ(wnd::ShowCursor(true), c + 1);
    const wnd::SRect rc = {1, 2, 3, 4};
    wnd::ClipCursor(&rc);
    wnd::SRect rcClip{};
    EXPECT_TRUE(wnd::GetClipCursor(&rcClip));
    EXPECT_EQ(rcClip.right, 3);
    wnd::ClipCursor(nullptr);
    EXPECT_FALSE(wnd::GetClipCursor(&rcClip));
}

// The headless user posts the close message; a thread blocked in GetMessage sees it without
// any frame being pumped.
TEST_F(WindowTest, HeadlessUserClosesTheWindowOnSigint)
{
    std::thread owner([&] {
        const wnd::HWnd hwnd = Create();
        std::raise(SIGINT);
        wnd::SMsg msg{};
        ASSERT_GT(wnd::GetMessage(&msg), 0);
        EXPECT_EQ(msg.hwnd, hwnd);
        EXPECT_EQ(msg.message, wnd::kWmClose);
    });
    owner.join();
}

TEST_F(WindowTest, HeadlessUserClosesTheWindowAfterTheFrameCount)
{
    const wnd::HWnd hwnd = Create();
    setenv("QUILLMARCH_FRAMES", "3", 1);
    wnd::InstallHeadlessUser();
    unsetenv("QUILLMARCH_FRAMES");
    std::vector<uint32_t> closes;
    for (int i = 1; i <= 5; ++i) {
        wnd::NoteFramePumped();
        for (const wnd::SMsg &msg : Drain())
            if (msg.hwnd == hwnd && msg.message == wnd::kWmClose)
                closes.push_back(uint32_t(i));
    }
    EXPECT_EQ(closes, std::vector<uint32_t>{3});
    wnd::InstallHeadlessUser(); // no count without the variable
    for (int i = 0; i < 5; ++i)
        wnd::NoteFramePumped();
    EXPECT_TRUE(Drain().empty());
}

} // namespace

namespace {

TEST_F(WindowTest, WaitingThreadGetsPaintThenScriptThenEnterThenClose)
{
    wnd::ResetInput();
    const wnd::HWnd hwnd = Create();
    wnd::ShowWindow(hwnd, 1);
    wnd::SetForegroundWindow(hwnd);
    Drain();
    ASSERT_TRUE(wnd::SetTimer(hwnd, 3, 100));
    wnd::InvalidateRect(hwnd, nullptr, false);
    bool fCalled = false;
    wnd::ScriptInput({
        wnd::SInputEvent{wnd::SInputEvent::Key, wnd::kVkDown, {}},
        wnd::SInputEvent{wnd::SInputEvent::Tick, 0, {}},
        wnd::SInputEvent{wnd::SInputEvent::Call, 0, [&] { fCalled = true; }},
    });
    std::vector<wnd::SMsg> seen;
    for (int i = 0; i < 6; ++i) {
        wnd::WaitMessage();
        for (const wnd::SMsg &msg : Drain())
            seen.push_back(msg);
    }
    EXPECT_TRUE(fCalled);
    EXPECT_EQ(Numbers(seen), (std::vector<uint32_t>{wnd::kWmPaint, wnd::kWmKeyDown, wnd::kWmKeyUp,
                                                    wnd::kWmTimer, wnd::kWmKeyDown, wnd::kWmClose}));
    EXPECT_EQ(seen[1].wParam, wnd::kVkDown);
    EXPECT_EQ(seen[3].wParam, 3u);
    EXPECT_EQ(seen[4].wParam, wnd::kVkReturn);
    wnd::KillTimer(hwnd, 3);
    wnd::ResetInput();
}

} // namespace
