#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/standin/window/window.h"

#include <algorithm>

// The window procedure: runs on the message thread, records and answers at once.
namespace qv {
namespace {

constexpr uint32_t kSysCmdMask = 0xFFF0; // the low bits are the system's own
constexpr uint32_t kSwpTopmostFlags =
    wnd::kSwpNoSize | wnd::kSwpNoMove | wnd::kSwpNoRedraw | wnd::kSwpNoSendChanging;

} // namespace

void QvGameWindowImpl::Queue(wnd::SWnd *hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam,
                             std::vector<uint8_t> data)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.push_back({hwnd, message, wParam, lParam, std::move(data)});
}

// Keeps the client area at least kcxClientMin x kcyClientMin; the dragged edge gives way.
void QvGameWindowImpl::OnSizing(uintptr_t edge, intptr_t lParam)
{
    auto *prc = reinterpret_cast<wnd::SRect *>(lParam);
    wnd::SRect rcMin = {0, 0, kcxClientMin, kcyClientMin};
    wnd::AdjustWindowRect(&rcMin, wnd::kWsOverlappedWindow, false);
    const int32_t cxMin = rcMin.right - rcMin.left;
    const int32_t cyMin = rcMin.bottom - rcMin.top;
    if (prc->right - prc->left < cxMin) {
        if (edge == wnd::kWmszRight || edge == wnd::kWmszTopRight || edge == wnd::kWmszBottomRight)
            prc->right = prc->left + cxMin;
        else
            prc->left = prc->right - cxMin;
    }
    if (prc->bottom - prc->top < cyMin) {
        if (edge == wnd::kWmszBottom || edge == wnd::kWmszBottomLeft || edge == wnd::kWmszBottomRight)
            prc->bottom = prc->top + cyMin;
        else
            prc->top = prc->bottom - cyMin;
    }
}

intptr_t QvGameWindowImpl::HandleMessage(wnd::SWnd *hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (m_pengine)
        m_pengine->OnWindowMessage(hwnd, message, wParam, lParam);

    switch (message) {
    case wnd::kWmDestroy:
        wnd::PostQuitMessage(0);
        break;
    case wnd::kWmMove: {
        const int32_t iMonitor = MonitorIndex();
        const auto *pb = reinterpret_cast<const uint8_t *>(&iMonitor);
        Queue(hwnd, message, wParam, lParam, std::vector<uint8_t>(pb, pb + sizeof(iMonitor)));
        return 0;
    }
    case wnd::kWmSize:
    case wnd::kWmActivate:
    case wnd::kWmClose:
    case wnd::kWmChildActivate:
    case wnd::kWmInputLangChange:
    case wnd::kWmChar:
    case wnd::kWmUniChar:
    case wnd::kWmEnterSizeMove:
    case wnd::kWmExitSizeMove:
        Queue(hwnd, message, wParam, lParam);
        return 0;
    case wnd::kWmLButtonDblClk:
    case wnd::kWmRButtonDblClk:
    case wnd::kWmMButtonDblClk:
        if (FHasFocus())
            Queue(hwnd, message, wParam, lParam);
        return 0;
    case wnd::kWmNcActivate:
    case wnd::kWmDeviceChange:
    case kWmStereoNotify:
        Queue(hwnd, message, wParam, lParam);
        break;
    case wnd::kWmInput: {
        if (!FHasFocus())
            return 0;
        uint32_t cb = 0;
        if (wnd::GetRawInputData(lParam, wnd::kRidInput, nullptr, &cb, wnd::kcbRawInputHeader) != 0)
            return 0;
        std::vector<uint8_t> data(cb, 0);
        if (wnd::GetRawInputData(lParam, wnd::kRidInput, data.data(), &cb, wnd::kcbRawInputHeader) ==
            wnd::kRawInputError)
            return 0; // the input is dropped
        Queue(hwnd, message, wParam, lParam, std::move(data));
        return 0;
    }
    case wnd::kWmSysKeyDown:
        if (!(lParam & wnd::kKeyAltDown))
            break;
        if (wParam == wnd::kVkReturn) {
            bool fWasPending;
            {
                // One toggle per frame however fast the key repeats.
                std::lock_guard<std::mutex> guard(m_queueLock);
                fWasPending = m_fAltEnterPending;
                m_fAltEnterPending = true;
            }
            if (!fWasPending)
                Queue(hwnd, message, wParam, lParam);
        } else if (wParam == wnd::kVkF4) {
            Queue(hwnd, message, wParam, lParam);
        }
        break;
    case wnd::kWmSysCommand:
        switch (wParam & kSysCmdMask) {
        case kSysCmdOptions:
            Queue(hwnd, message, wParam, lParam);
            return 0;
        case kSysCmdToggleTopmost:
            if (wnd::GetWindowLongPtr(hwnd, wnd::kGwlExStyle) & wnd::kWsExTopmost) {
                wnd::SetWindowPos(hwnd, wnd::kHwndNoTopmost, 0, 0, 0, 0, kSwpTopmostFlags);
            } else {
                wnd::SetForegroundWindow(hwnd);
                wnd::SetWindowPos(hwnd, wnd::kHwndTopmost, 0, 0, 0, 0, kSwpTopmostFlags);
            }
            return 0;
        case wnd::kScKeyMenu:
        case wnd::kScScreenSave:
        case wnd::kScMonitorPower:
            return 0;
        default:
            break;
        }
        break;
    case wnd::kWmWindowPosChanged:
        if (wnd::HMenu hmenu = wnd::GetSystemMenu(hwnd, false)) {
            m_fTopmost = (wnd::GetWindowLongPtr(hwnd, wnd::kGwlExStyle) & wnd::kWsExTopmost) != 0;
            wnd::CheckMenuItem(hmenu, kSysCmdToggleTopmost, m_fTopmost ? wnd::kMfChecked : wnd::kMfUnchecked);
        }
        break;
    case wnd::kWmDisplayChange:
        return 0;
    case wnd::kWmSizing:
        OnSizing(wParam, lParam);
        return 1;
    case kWmStateRefresh:
        if (IQvGameState *pgameState = PGameState())
            pgameState->ApplyCursorState(hwnd, FHasFocus());
        return 0;
    case kWmInvalidateAll:
        wnd::InvalidateRect(nullptr, nullptr, false);
        return 0;
    default:
        break;
    }
    return wnd::DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace qv
