#pragma once

#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvinputimpl.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/devicetree/devicetree.h"
#include "extern/standin/rawinput/rawinput.h"
#include "extern/standin/window/window.h"
#include "tests/extern/qvapp/appfixture.h"

#include <string>

namespace qmtest {

// The service table with its log, a window of this thread (shown, so it has the focus) and the
// table's input service initialised with it. Raw records go straight to the service, as the
// game window replays them.
class InputTest : public AppTest
{
protected:
    static constexpr char kszClass[] = "InputTestWindow";

    InputTest()
    {
        rawin::Reset();
        devtree::Reset();
        EXPECT_TRUE(qv::CreateServices());
        EXPECT_TRUE(qv::GetLog()->Start());
        wnd::RegisterClass({0, wnd::DefWindowProc, nullptr, kszClass});
        m_hwnd = wnd::CreateWindowEx(0, kszClass, "", wnd::kWsOverlappedWindow, 0, 0, 800, 600, nullptr);
        wnd::ShowWindow(m_hwnd, wnd::kSwShow);
        m_pinput = static_cast<qv::QvInputImpl *>(qv::GetInput());
    }
    ~InputTest() override
    {
        qv::DestroyServices();
        wnd::DestroyWindow(m_hwnd);
        wnd::UnregisterClass(kszClass);
        rawin::Reset();
        devtree::Reset();
    }

    bool Init() { return m_pinput->FInit(m_hwnd); }
    // Before the fakes a test installed go away.
    void DestroyServicesNow()
    {
        qv::DestroyServices();
        m_pinput = nullptr;
    }

    void Raw(const rawin::SRawInput &rec) { m_pinput->FHandleWindowMessage(wnd::kWmInput, 0, 0, &rec); }
    void KeyDown(uint16_t make, uint16_t vk, uint16_t flags = 0) { Raw(rawin::KeyRecord(make, flags, vk)); }
    void KeyUp(uint16_t make, uint16_t vk, uint16_t flags = 0)
    {
        Raw(rawin::KeyRecord(make, uint16_t(flags | rawin::kKeyBreak), vk));
    }
    void MouseButtons(uint16_t buttonFlags, int16_t data = 0)
    {
        Raw(rawin::MouseRecord(0, buttonFlags, data, 0, 0));
    }

    // One frame as the game window runs it: end of the last frame, then the update.
    void Frame(bool fFocused = true)
    {
        m_pinput->EndFrame(fFocused);
        m_pinput->Update(0.016f, fFocused);
    }

    bool LogHas(const std::string &text) { return LogText().find(text) != std::string::npos; }

    wnd::HWnd m_hwnd = nullptr;
    qv::QvInputImpl *m_pinput = nullptr;
};

} // namespace qmtest
