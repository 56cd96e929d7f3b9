#include "extern/qvapp/Src/qvgamewindow.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgamepad_wgi.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvresourceloader.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/window/window.h"

namespace qv {
namespace {

constexpr char kszChannel[] = "GameWindow";
constexpr uint32_t kClassStyle = wnd::kCsVRedraw | wnd::kCsHRedraw | wnd::kCsDblClks;
constexpr uint32_t kStyleTool = wnd::kWsPopup | wnd::kWsClipSiblings | wnd::kWsMaximizeBox;
constexpr uint32_t kStyleFullscreen = wnd::kWsPopup | wnd::kWsClipChildren | wnd::kWsSysMenu;
constexpr uint32_t kSwpTopmostFlags =
    wnd::kSwpNoSize | wnd::kSwpNoMove | wnd::kSwpNoRedraw | wnd::kSwpNoSendChanging;

intptr_t GameWindowProc(wnd::HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    auto *pwindow = reinterpret_cast<QvGameWindowImpl *>(wnd::GetWindowLongPtr(hwnd, wnd::kGwlpUserData));
    return pwindow ? pwindow->HandleMessage(hwnd, message, wParam, lParam)
                   : wnd::DefWindowProc(hwnd, message, wParam, lParam);
}

void LogWindowsError(const char *pszFormat)
{
    const uint32_t code = wnd::GetLastError();
    LogChannel(kszChannel, pszFormat, wnd::ErrorText(code).c_str(), code);
}

// The monitor record of a configuration's monitor; null without monitors.
const QvDisplayModeList *PMonitorOf(uint32_t index)
{
    IQvMonitor *pmonitors = GetMonitor();
    return pmonitors ? pmonitors->PMonitor(index) : nullptr;
}

} // namespace

QvGameWindowImpl::QvGameWindowImpl(IQvResourceLoader *presources, IQvApp *papp, IQvGameState *pgameState)
    : m_presources(presources), m_papp(papp), m_pgameState(pgameState)
{
}

QvGameWindowImpl::~QvGameWindowImpl()
{
    if (m_hwnd)
        wnd::SetWindowLongPtr(m_hwnd, wnd::kGwlpUserData, 0);
}

IQvApp *QvGameWindowImpl::PApp() const
{
    return m_papp ? m_papp : GetApp();
}

IQvGameState *QvGameWindowImpl::PGameState() const
{
    return m_pgameState ? m_pgameState : GetGameState();
}

SQvGraphicsConfig QvGameWindowImpl::ConfigInForce() const
{
    IQvApp *papp = PApp();
    const SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    return pconfig ? *pconfig : SQvGraphicsConfig{};
}

wnd::SWnd *QvGameWindowImpl::PParentWindow()
{
    return wnd::GetParent(m_hwnd);
}

void QvGameWindowImpl::LoadSystemMenuText()
{
    m_menuText = LocalizedTextW("launcher_options", 0);
}

QvGameWindowImpl::SPlacement QvGameWindowImpl::ComputePlacement(const SQvGraphicsConfig &config,
                                                                bool fVisible) const
{
    SPlacement p{};
    QvRect rcMonitor{};
    QvRect rcWork{};
    if (const QvDisplayModeList *pmonitor = PMonitorOf(config.Monitor)) {
        rcMonitor = pmonitor->desktopRect;
        rcWork = pmonitor->workRect;
    }
    p.workLeft = rcWork.left;
    p.workTop = rcWork.top;
    p.workRight = rcWork.right;
    p.workBottom = rcWork.bottom;
    wnd::SRect rc{};
    if (m_modeFlags & kWindowModeTool) {
        p.style = kStyleTool;
        p.exStyle = wnd::kWsExToolWindow;
        rc = {0, 0, int32_t(config.UserWindowWidth), int32_t(config.UserWindowHeight)};
        wnd::AdjustWindowRect(&rc, p.style, false);
        p.showCmd = wnd::kSwShow;
    } else if (config.Fullscreen) {
        // The monitor in workspace coordinates.
        const int32_t dx = rcMonitor.left - rcWork.left;
        const int32_t dy = rcMonitor.top - rcWork.top;
        rc = {rcMonitor.left + dx, rcMonitor.top + dy, rcMonitor.right + dx, rcMonitor.bottom + dy};
        p.style = kStyleFullscreen;
        p.showCmd = wnd::kSwShow;
    } else {
        const int32_t left = config.WindowLeft + rcMonitor.left;
        const int32_t top = config.WindowTop + rcMonitor.top;
        rc = {left, top, left + int32_t(config.UserWindowWidth), top + int32_t(config.UserWindowHeight)};
        wnd::AdjustWindowRect(&rc, wnd::kWsOverlappedWindow, false);
        p.style = wnd::kWsOverlappedWindow;
        p.showCmd = config.WindowMaximized ? wnd::kSwMaximize : wnd::kSwShow;
    }
    if (!fVisible)
        p.showCmd = wnd::kSwShowMinNoActive;
    p.left = rc.left;
    p.top = rc.top;
    p.right = rc.right;
    p.bottom = rc.bottom;
    return p;
}

void QvGameWindowImpl::CreateGameWindow(const SQvGameWindowStart &start)
{
    IQvGameState *pgameState = PGameState();
    if (pgameState)
        pgameState->RegisterBuiltinLayers();
    const SQvGraphicsConfig config = ConfigInForce();
    IQvApp *papp = PApp();
    m_pengine = papp ? papp->PEngineCallbacks() : nullptr;
    if (!(start.modeFlags & kWindowModeShow))
        m_fTopmost = false;

    const SQvClassIcons icons = LoadClassIcons(m_presources, "Game_Icon");
    const wnd::SWndClass wc = {kClassStyle,
                               GameWindowProc,
                               pgameState ? pgameState->PCurrentCursor() : nullptr,
                               kszWindowClass,
                               reinterpret_cast<wnd::HIcon>(icons.pLarge),
                               reinterpret_cast<wnd::HIcon>(icons.pSmall)};
    if (!wnd::RegisterClass(wc))
        LogWindowsError("Failed to register window class. (error: \"%s\" code: 0x%08x)");

    m_modeFlags = start.modeFlags;
    const SPlacement p = ComputePlacement(config, (start.modeFlags & kWindowModeShow) != 0);
    if (m_title.empty() && papp) {
        const char16_t *pwszName = papp->PszProductName();
        const char *pszVersion = papp->PszVersionText();
        const std::string version = pszVersion ? pszVersion : "";
        m_title = std::u16string(pwszName ? pwszName : u"") + u" " +
                  MultiByteToWide(version.c_str(), int(version.size()));
    }
    const std::string title = WideToMultiByte(m_title.c_str(), int(m_title.size()), kcpDefault);
    m_hwnd = wnd::CreateWindowEx(p.exStyle, kszWindowClass, title.c_str(), p.style, p.left, p.top,
                                 p.right - p.left, p.bottom - p.top, start.parent);
    if (!m_hwnd) {
        LogWindowsError("Failed to create window. (error: \"%s\" code: 0x%08x)");
        return;
    }
    wnd::SetWindowLongPtr(m_hwnd, wnd::kGwlpUserData, reinterpret_cast<intptr_t>(this));
    UpdateState(config, true);
    if (IQvInput *pinput = GetInput(); pinput && m_hwnd) {
        if (pinput->FIsInitialized())
            pinput->FSetWindow(m_hwnd);
        else
            pinput->FInit(m_hwnd);
    }

    if (wnd::HMenu hmenu = wnd::GetSystemMenu(m_hwnd, false)) {
        const int32_t cItem = wnd::GetMenuItemCount(hmenu);
        wnd::InsertMenuItem(hmenu, uint32_t(cItem), true, {true, 0, "", false});
        const std::string menuText = WideToMultiByte(m_menuText.c_str(), int(m_menuText.size()), kcpDefault);
        wnd::InsertMenuItem(hmenu, uint32_t(cItem + 1), true, {false, kSysCmdOptions, menuText, false});
        wnd::DrawMenuBar(m_hwnd);
    }
    wnd::ShowWindow(m_hwnd, p.showCmd);
    if (m_fTopmost)
        wnd::SetWindowPos(m_hwnd, wnd::kHwndTopmost, 0, 0, 0, 0, kSwpTopmostFlags);
    m_fSavedExclusive = config.ExclusiveFullscreen;
    m_savedStereoMode = config.StereoMode;
    m_fSavedHdr = config.HDR;
}

void QvGameWindowImpl::OnMessageLoopEnded()
{
    if (m_hwnd)
        Input::StopWgiUpdateThread();
}

bool QvGameWindowImpl::FHasPendingWork()
{
    if (m_fReleased)
        return true;
    if (!m_hwnd)
        return false;
    std::lock_guard<std::mutex> guard(m_queueLock);
    return !m_queue.empty();
}

void QvGameWindowImpl::SetWindowMode(uint64_t modeFlags)
{
    m_modeFlags = modeFlags;
    UpdateState(ConfigInForce(), m_fVisible);
}

void QvGameWindowImpl::UpdateState(const SQvGraphicsConfig &config, bool fVisible)
{
    LogChannel(kszChannel, "UpdateState bVisible %s", fVisible ? "true" : "false");
    const SPlacement p = ComputePlacement(config, fVisible);
    if (fVisible != m_fVisible)
        wnd::ShowWindow(m_hwnd, p.showCmd);
    if (!m_fInSizeMove) {
        wnd::SetWindowLongPtr(m_hwnd, wnd::kGwlStyle, intptr_t(p.style));
        wnd::SWindowPlacement placement{};
        placement.showCmd = p.showCmd;
        placement.ptMinPosition = {-1, -1};
        placement.ptMaxPosition = {p.workLeft, p.workTop};
        placement.rcNormalPosition = {p.left, p.top, p.right, p.bottom};
        wnd::SetWindowPlacement(m_hwnd, placement);
        const bool fWorkArea = !config.Fullscreen && config.WindowMaximized;
        const int32_t cx = fWorkArea ? p.workRight - p.workLeft : p.right - p.left;
        const int32_t cy = fWorkArea ? p.workBottom - p.workTop : p.bottom - p.top;
        wnd::SetWindowPos(m_hwnd, wnd::kHwndNoTopmost, 0, 0, cx, cy, wnd::kSwpNoMove | wnd::kSwpShowWindow);
    }
    m_fVisible = fVisible;
}

bool QvGameWindowImpl::ApplyGraphicsConfigChange(const SQvGraphicsConfig &o, const SQvGraphicsConfig &n)
{
    if (FIsExclusiveFullscreen(n))
        return true; // the swap chain owns the display
    const bool fLeavingExclusive = FIsExclusiveFullscreen(o);
    const bool fRelayout = o.forceRelayout || n.forceRelayout || fLeavingExclusive ||
                           FFirstByteOnlyOn(o) != FFirstByteOnlyOn(n) || o.Fullscreen != n.Fullscreen ||
                           (n.Fullscreen && o.Monitor != n.Monitor) ||
                           (!n.Fullscreen && (o.UserWindowHeight != n.UserWindowHeight ||
                                              o.UserWindowWidth != n.UserWindowWidth ||
                                              o.WindowTop != n.WindowTop || o.WindowLeft != n.WindowLeft));
    if (fRelayout)
        UpdateState(n, fLeavingExclusive ? FHasFocus() : true);
    if ((o.Fullscreen && !n.Fullscreen) || (o.ExclusiveFullscreen && !n.ExclusiveFullscreen))
        InvalidateRects();
    return true;
}

void QvGameWindowImpl::SetTitle(const char16_t *pwszTitle)
{
    m_title = pwszTitle ? pwszTitle : u"";
    if (m_hwnd)
        wnd::SetWindowText(m_hwnd, WideToMultiByte(m_title.c_str(), int(m_title.size()), kcpDefault).c_str());
}

void QvGameWindowImpl::InvalidateRects()
{
    LogChannel(kszChannel, "Invalidating rects.");
    wnd::PostMessage(m_hwnd, kWmInvalidateAll, 0, 0);
}

void QvGameWindowImpl::PostStateRefresh()
{
    wnd::PostMessage(m_hwnd, kWmStateRefresh, 0, 0);
}

int QvGameWindowImpl::MonitorIndex()
{
    const disp::HMonitor hmon = wnd::MonitorFromWindow(m_hwnd, disp::kMonitorDefaultToNull);
    IQvMonitor *pmonitors = GetMonitor();
    if (!hmon || !pmonitors)
        return -1;
    for (uint32_t i = 0; i < pmonitors->MonitorCount(); ++i)
        if (pmonitors->PMonitor(i)->hMonitor == reinterpret_cast<uintptr_t>(hmon))
            return int(i);
    return -1;
}

IQvGameWindow *NewGameWindow(IQvResourceLoader *presources)
{
    return new QvGameWindowImpl(presources);
}

} // namespace qv
