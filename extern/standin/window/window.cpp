#include "extern/standin/window/window.h"

#include "extern/standin/gdi/gdi.h"
#include "extern/standin/window/window_state.h"

#include <algorithm>
#include <chrono>
#include <type_traits>

namespace wnd {
namespace detail {
namespace {

constexpr int32_t kcxThickFrame = 8; // sizing border on each side
constexpr int32_t kcxThinBorder = 1; // plain border
constexpr int32_t kcyCaption = 23;   // title bar
constexpr int32_t kcxIcon = 32;      // large icon
constexpr int32_t kcxSmallIcon = 16; // small icon
constexpr uint32_t kScRestore = 0xF120;
constexpr uint32_t kScMove = 0xF010;
constexpr uint32_t kScSize = 0xF000;
constexpr uint32_t kScMinimize = 0xF020;
constexpr uint32_t kScMaximize = 0xF030;

std::vector<SMenuItem> DefaultSystemMenu()
{
    return {{false, kScRestore, "Restore", false},   {false, kScMove, "Move", false},
            {false, kScSize, "Size", false},         {false, kScMinimize, "Minimize", false},
            {false, kScMaximize, "Maximize", false}, {true, 0, "", false},
            {false, kScClose, "Close", false}};
}

SRect WorkAreaNear(const SRect &rc)
{
    disp::SMonitorInfo info{};
    if (disp::GetMonitorInfo(disp::MonitorFromRect(rc, disp::kMonitorDefaultToNearest), &info))
        return info.rcWork;
    return rc;
}

// Applies a show command; true when it activates the window.
bool ShowLocked(SWindowRec &w, uint32_t showCmd)
{
    bool fActivate = false;
    switch (showCmd) {
    case kSwHide:
        w.fVisible = false;
        break;
    case kSwShowNormal:
    case kSwRestore:
    case kSwShowNoActivate:
        w.fVisible = true;
        w.fMinimized = w.fMaximized = false;
        w.rc = w.rcNormal;
        fActivate = showCmd != kSwShowNoActivate;
        break;
    case kSwShowMinimized:
    case kSwMinimize:
    case kSwShowMinNoActive:
        w.fVisible = true;
        w.fMinimized = true;
        fActivate = showCmd == kSwShowMinimized;
        break;
    case kSwMaximize:
        w.fVisible = true;
        w.fMinimized = false;
        w.fMaximized = true;
        w.rc = WorkAreaNear(w.rcNormal);
        fActivate = true;
        break;
    case kSwShow:
        w.fVisible = true;
        fActivate = true;
        break;
    case kSwShowNa:
    default:
        w.fVisible = true;
        break;
    }
    return fActivate;
}

// After a show command: who is active now.
void UpdateActivation(SWindowSystem &s, HWnd hwnd, const SWindowRec &w, bool fActivate)
{
    if (fActivate && w.fVisible)
        ActivateLocked(s, hwnd);
    else if (s.active == hwnd && (!w.fVisible || w.fMinimized))
        ActivateLocked(s, nullptr);
}

void FrameInsets(uint32_t style, int32_t *pcxFrame, int32_t *pcyCaption)
{
    *pcxFrame = (style & kWsThickFrame) ? kcxThickFrame : ((style & kWsBorder) ? kcxThinBorder : 0);
    *pcyCaption = (style & kWsCaption) == kWsCaption ? kcyCaption : 0;
}

} // namespace

SWindowSystem &System()
{
    static SWindowSystem *s_psystem = new SWindowSystem;
    return *s_psystem;
}

namespace {
thread_local uint32_t t_lastError = 0;
}

void SetLastError(uint32_t code)
{
    t_lastError = code;
}

std::string ClassKey(const char *pszName)
{
    std::string key = pszName ? pszName : "";
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; });
    return key;
}

SWindowRec *PWindowLocked(SWindowSystem &s, HWnd hwnd)
{
    const auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == s.windows.end() ? nullptr : &it->second;
}

void ActivateLocked(SWindowSystem &s, HWnd hwnd)
{
    if (s.active == hwnd)
        return;
    const HWnd prev = s.active;
    s.active = hwnd;
    if (prev && PWindowLocked(s, prev)) {
        PostLocked(s, prev, kWmNcActivate, 0, 0);
        PostLocked(s, prev, kWmActivate, kWaInactive, reinterpret_cast<intptr_t>(hwnd));
    }
    if (SWindowRec *pw = hwnd ? PWindowLocked(s, hwnd) : nullptr) {
        PostLocked(s, hwnd, kWmNcActivate, 1, 0);
        PostLocked(s, hwnd, kWmActivate, kWaActive | (uintptr_t(pw->fMinimized) << 16),
                   reinterpret_cast<intptr_t>(prev));
    }
}

} // namespace detail

using namespace detail;

uint32_t GetLastError()
{
    return t_lastError;
}

std::string ErrorText(uint32_t code)
{
    switch (code) {
    case kErrorSuccess:
        return "The operation completed successfully.";
    case kErrorFileNotFound:
        return "The system cannot find the file specified.";
    case kErrorAccessDenied:
        return "Access is denied.";
    case kErrorInvalidParameter:
        return "The parameter is incorrect.";
    case kErrorInvalidWindowHandle:
        return "Invalid window handle.";
    case kErrorClassAlreadyExists:
        return "Class already exists.";
    case kErrorClassDoesNotExist:
        return "Class does not exist.";
    case kErrorInvalidThreadId:
        return "Invalid thread identifier.";
    default:
        return "";
    }
}

bool RegisterClass(const SWndClass &wc)
{
    if (!wc.pszClassName || !*wc.pszClassName || !wc.pfnWndProc) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.classes.emplace(ClassKey(wc.pszClassName), SClassRec{wc.style, wc.pfnWndProc, wc.hCursor, wc.hIcon, wc.hIconSm})
             .second) {
        SetLastError(kErrorClassAlreadyExists);
        return false;
    }
    return true;
}

bool UnregisterClass(const char *pszClassName)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.classes.erase(ClassKey(pszClassName)) == 0) {
        SetLastError(kErrorClassDoesNotExist);
        return false;
    }
    return true;
}

HWnd CreateWindowEx(uint32_t exStyle, const char *pszClassName, const char *pszTitle, uint32_t style,
                    int32_t x, int32_t y, int32_t cx, int32_t cy, HWnd parent)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto itClass = s.classes.find(ClassKey(pszClassName));
    if (itClass == s.classes.end()) {
        SetLastError(kErrorClassDoesNotExist);
        return nullptr;
    }
    if (parent && !PWindowLocked(s, parent)) {
        SetLastError(kErrorInvalidWindowHandle);
        return nullptr;
    }
    AdoptCurrentThread(s);
    SWindowRec w{};
    w.classKey = itClass->first;
    w.pfnWndProc = itClass->second.pfnWndProc;
    w.style = style & ~(kWsVisible | kWsMinimize | kWsMaximize);
    w.exStyle = exStyle;
    w.rc = w.rcNormal = {x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
    w.fVisible = (style & kWsVisible) != 0;
    w.title = pszTitle ? pszTitle : "";
    w.parent = parent;
    w.threadId = CurrentThread();
    if (style & kWsSysMenu)
        w.sysMenu = DefaultSystemMenu();
    const uintptr_t id = s.idNext++;
    s.windows.emplace(id, std::move(w));
    if (!parent) {
        s.cTopLevel.fetch_add(1);
        EnsureHeadlessUser();
    }
    return reinterpret_cast<HWnd>(id);
}

bool DestroyWindow(HWnd hwnd)
{
    SWindowSystem &s = System();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        const SWindowRec *pw = PWindowLocked(s, hwnd);
        if (!pw) {
            SetLastError(kErrorInvalidWindowHandle);
            return false;
        }
        if (pw->threadId != CurrentThread()) {
            SetLastError(kErrorAccessDenied);
            return false;
        }
    }
    SendMessage(hwnd, kWmDestroy, 0, 0);
    std::lock_guard<std::mutex> guard(s.lock);
    const SWindowRec *pw = PWindowLocked(s, hwnd);
    if (!pw)
        return true; // the procedure destroyed it already
    if (!pw->parent)
        s.cTopLevel.fetch_sub(1);
    for (auto it = s.timers.begin(); it != s.timers.end();)
        it = it->first.first == reinterpret_cast<uintptr_t>(hwnd) ? s.timers.erase(it) : std::next(it);
    s.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    if (s.active == hwnd)
        s.active = nullptr;
    return true;
}

bool IsWindow(HWnd hwnd)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    return PWindowLocked(s, hwnd) != nullptr;
}

namespace {

// The remaining window queries and changes share one shape: find the window under the lock,
// fail with the invalid-handle error when it is gone. f takes the window, or the system and the
// window.
template <class R, class F> R WithWindow(HWnd hwnd, R failure, F f)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    SWindowRec *pw = PWindowLocked(s, hwnd);
    if (!pw) {
        SetLastError(kErrorInvalidWindowHandle);
        return failure;
    }
    if constexpr (std::is_invocable_v<F, SWindowSystem &, SWindowRec &>)
        return f(s, *pw);
    else
        return f(*pw);
}

// The class cursor of the window's class, changed when fSet; the previous value. The class icons
// are read only.
intptr_t SetClassLongPtrIf(HWnd hwnd, int32_t index, bool fSet, intptr_t value)
{
    return WithWindow(hwnd, intptr_t(0), [&](SWindowSystem &s, SWindowRec &w) -> intptr_t {
        SClassRec &cls = s.classes[w.classKey];
        if (!fSet && (index == kGclpHIcon || index == kGclpHIconSm))
            return reinterpret_cast<intptr_t>(index == kGclpHIcon ? cls.hIcon : cls.hIconSm);
        if (index != kGclpHCursor) {
            SetLastError(kErrorInvalidParameter);
            return 0;
        }
        const intptr_t prev = reinterpret_cast<intptr_t>(cls.hCursor);
        if (fSet)
            cls.hCursor = reinterpret_cast<HCursor>(value);
        return prev;
    });
}

} // namespace

HWnd GetParent(HWnd hwnd)
{
    return WithWindow(hwnd, HWnd(nullptr), [](SWindowRec &w) { return w.parent; });
}

uint32_t GetWindowThreadId(HWnd hwnd)
{
    return WithWindow(hwnd, uint32_t(0), [](SWindowRec &w) { return w.threadId; });
}

bool SetWindowText(HWnd hwnd, const char *pszText)
{
    return WithWindow(hwnd, false, [&](SWindowRec &w) {
        w.title = pszText ? pszText : "";
        return true;
    });
}

std::string GetWindowText(HWnd hwnd)
{
    return WithWindow(hwnd, std::string(), [](SWindowRec &w) { return w.title; });
}

intptr_t GetWindowLongPtr(HWnd hwnd, int32_t index)
{
    return WithWindow(hwnd, intptr_t(0), [&](SWindowRec &w) -> intptr_t {
        if (index == kGwlExStyle)
            return w.exStyle;
        if (index == kGwlpUserData)
            return w.userData;
        if (index != kGwlStyle) {
            SetLastError(kErrorInvalidParameter);
            return 0;
        }
        return intptr_t(w.style | (w.fVisible ? kWsVisible : 0) | (w.fMinimized ? kWsMinimize : 0) |
                        (w.fMaximized ? kWsMaximize : 0));
    });
}

intptr_t SetWindowLongPtr(HWnd hwnd, int32_t index, intptr_t value)
{
    return WithWindow(hwnd, intptr_t(0), [&](SWindowRec &w) -> intptr_t {
        intptr_t prev = 0;
        if (index == kGwlpUserData) {
            prev = w.userData;
            w.userData = value;
        } else if (index == kGwlExStyle) {
            prev = w.exStyle;
            w.exStyle = uint32_t(value);
        } else if (index == kGwlStyle) {
            prev = intptr_t(w.style | (w.fVisible ? kWsVisible : 0));
            w.style = uint32_t(value) & ~(kWsVisible | kWsMinimize | kWsMaximize);
            // A style without a system menu loses it; one with it gets the default menu back.
            if (!(w.style & kWsSysMenu))
                w.sysMenu.clear();
            else if (w.sysMenu.empty())
                w.sysMenu = DefaultSystemMenu();
        } else {
            SetLastError(kErrorInvalidParameter);
        }
        return prev;
    });
}

intptr_t GetClassLongPtr(HWnd hwnd, int32_t index)
{
    return SetClassLongPtrIf(hwnd, index, false, 0);
}

intptr_t SetClassLongPtr(HWnd hwnd, int32_t index, intptr_t value)
{
    return SetClassLongPtrIf(hwnd, index, true, value);
}

bool GetWindowRect(HWnd hwnd, SRect *prc)
{
    return WithWindow(hwnd, false, [&](SWindowRec &w) {
        *prc = w.rc;
        return true;
    });
}

bool GetClientRect(HWnd hwnd, SRect *prc)
{
    return WithWindow(hwnd, false, [&](SWindowRec &w) {
        int32_t cxFrame, cyCaption;
        FrameInsets(w.style, &cxFrame, &cyCaption);
        const int32_t cx = w.rc.right - w.rc.left - 2 * cxFrame;
        const int32_t cy = w.rc.bottom - w.rc.top - 2 * cxFrame - cyCaption;
        *prc = {0, 0, w.fMinimized ? 0 : std::max(cx, 0), w.fMinimized ? 0 : std::max(cy, 0)};
        return true;
    });
}

bool ClientToScreen(HWnd hwnd, SPoint *ppt)
{
    return WithWindow(hwnd, false, [&](SWindowRec &w) {
        int32_t cxFrame, cyCaption;
        FrameInsets(w.style, &cxFrame, &cyCaption);
        ppt->x += w.rc.left + cxFrame;
        ppt->y += w.rc.top + cxFrame + cyCaption;
        return true;
    });
}

bool AdjustWindowRect(SRect *prc, uint32_t style, bool)
{
    int32_t cxFrame, cyCaption;
    FrameInsets(style, &cxFrame, &cyCaption);
    prc->left -= cxFrame;
    prc->right += cxFrame;
    prc->top -= cxFrame + cyCaption;
    prc->bottom += cxFrame;
    return true;
}

bool ShowWindow(HWnd hwnd, uint32_t showCmd)
{
    return WithWindow(hwnd, false, [&](SWindowSystem &s, SWindowRec &w) {
        const bool fWasVisible = w.fVisible;
        UpdateActivation(s, hwnd, w, ShowLocked(w, showCmd));
        return fWasVisible;
    });
}

bool IsWindowVisible(HWnd hwnd)
{
    return WithWindow(hwnd, false, [](SWindowRec &w) { return w.fVisible; });
}

bool IsIconic(HWnd hwnd)
{
    return WithWindow(hwnd, false, [](SWindowRec &w) { return w.fMinimized; });
}

bool IsZoomed(HWnd hwnd)
{
    return WithWindow(hwnd, false, [](SWindowRec &w) { return w.fMaximized; });
}

bool SetWindowPos(HWnd hwnd, HWnd insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags)
{
    return WithWindow(hwnd, false, [&](SWindowSystem &s, SWindowRec &w) {
        if (!(flags & kSwpNoZOrder)) {
            if (insertAfter == kHwndTopmost)
                w.exStyle |= kWsExTopmost;
            else if (insertAfter == kHwndNoTopmost)
                w.exStyle &= ~kWsExTopmost;
        }
        if (!(flags & kSwpNoMove)) {
            w.rc.right += x - w.rc.left;
            w.rc.bottom += y - w.rc.top;
            w.rc.left = x;
            w.rc.top = y;
        }
        if (!(flags & kSwpNoSize)) {
            w.rc.right = w.rc.left + std::max(cx, 0);
            w.rc.bottom = w.rc.top + std::max(cy, 0);
        }
        if (!w.fMinimized && !w.fMaximized)
            w.rcNormal = w.rc;
        if (flags & kSwpShowWindow)
            w.fVisible = true;
        if (flags & kSwpHideWindow)
            w.fVisible = false;
        UpdateActivation(s, hwnd, w, !(flags & kSwpNoActivate));
        PostLocked(s, hwnd, kWmWindowPosChanged, 0, 0);
        return true;
    });
}

bool SetWindowPlacement(HWnd hwnd, const SWindowPlacement &placement)
{
    return WithWindow(hwnd, false, [&](SWindowSystem &s, SWindowRec &w) {
        SRect rc = placement.rcNormalPosition;
        if (!(w.exStyle & kWsExToolWindow)) {
            disp::SMonitorInfo info{};
            if (disp::GetMonitorInfo(disp::MonitorFromRect(rc, disp::kMonitorDefaultToPrimary), &info)) {
                const int32_t dx = info.rcWork.left - info.rcMonitor.left;
                const int32_t dy = info.rcWork.top - info.rcMonitor.top;
                rc = {rc.left + dx, rc.top + dy, rc.right + dx, rc.bottom + dy};
            }
        }
        w.rcNormal = rc;
        if (!w.fMinimized && !w.fMaximized)
            w.rc = w.rcNormal;
        UpdateActivation(s, hwnd, w, ShowLocked(w, placement.showCmd));
        return true;
    });
}

bool SetForegroundWindow(HWnd hwnd)
{
    return WithWindow(hwnd, false, [&](SWindowSystem &s, SWindowRec &) {
        ActivateLocked(s, hwnd);
        return true;
    });
}

HWnd GetForegroundWindow()
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.active;
}

bool InvalidateRect(HWnd hwnd, const SRect *, bool)
{
    // Nothing is drawn; a null window stands for the whole screen. The window is marked, so that
    // a thread waiting for messages gets its paint message.
    if (!hwnd)
        return true;
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    SWindowRec *pw = PWindowLocked(s, hwnd);
    if (pw)
        pw->fInvalid = true;
    return pw != nullptr;
}

disp::HMonitor MonitorFromWindow(HWnd hwnd, uint32_t flags)
{
    SRect rc{};
    if (!GetWindowRect(hwnd, &rc))
        return flags == disp::kMonitorDefaultToNull ? nullptr : disp::MonitorHandle(0);
    return disp::MonitorFromRect(rc, flags);
}

HMenu GetSystemMenu(HWnd hwnd, bool fRevert)
{
    return WithWindow(hwnd, HMenu(nullptr), [&](SWindowRec &w) -> HMenu {
        if (!(w.style & kWsSysMenu))
            return nullptr;
        if (fRevert) {
            w.sysMenu = DefaultSystemMenu();
            return nullptr;
        }
        return reinterpret_cast<HMenu>(hwnd);
    });
}

namespace {

// A system menu is reached through its window.
template <class R, class F> R WithMenu(HMenu hmenu, R failure, F f)
{
    return WithWindow(reinterpret_cast<HWnd>(hmenu), failure,
                      [&](SWindowRec &w) { return (w.style & kWsSysMenu) ? f(w.sysMenu) : failure; });
}

} // namespace

bool InsertMenuItem(HMenu hmenu, uint32_t position, bool fByPosition, const SMenuItem &item)
{
    return WithMenu(hmenu, false, [&](std::vector<SMenuItem> &menu) {
        size_t at = menu.size();
        if (fByPosition) {
            at = std::min<size_t>(position, menu.size());
        } else {
            const auto it = std::find_if(menu.begin(), menu.end(), [&](const SMenuItem &m) {
                return !m.fSeparator && m.id == position;
            });
            if (it == menu.end())
                return false;
            at = size_t(it - menu.begin());
        }
        menu.insert(menu.begin() + ptrdiff_t(at), item);
        return true;
    });
}

uint32_t CheckMenuItem(HMenu hmenu, uint32_t id, uint32_t check)
{
    return WithMenu(hmenu, kMenuItemMissing, [&](std::vector<SMenuItem> &menu) {
        for (SMenuItem &m : menu) {
            if (!m.fSeparator && m.id == id) {
                const uint32_t prev = m.fChecked ? kMfChecked : kMfUnchecked;
                m.fChecked = (check & kMfChecked) != 0;
                return prev;
            }
        }
        return kMenuItemMissing;
    });
}

int32_t GetMenuItemCount(HMenu hmenu)
{
    return WithMenu(hmenu, int32_t(-1), [](std::vector<SMenuItem> &menu) { return int32_t(menu.size()); });
}

bool GetMenuItemByPosition(HMenu hmenu, uint32_t position, SMenuItem *pitem)
{
    return WithMenu(hmenu, false, [&](std::vector<SMenuItem> &menu) {
        if (position >= menu.size())
            return false;
        *pitem = menu[position];
        return true;
    });
}

bool DrawMenuBar(HWnd hwnd)
{
    return IsWindow(hwnd);
}

HCursor SetCursor(HCursor hcursor)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    const HCursor prev = s.cursor;
    s.cursor = hcursor;
    return prev;
}

int32_t ShowCursor(bool fShow)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    s.cursorCount += fShow ? 1 : -1;
    return s.cursorCount;
}

bool GetCursorInfo(SCursorInfo *pinfo)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    pinfo->flags = s.cursorCount >= 0 ? kCursorShowing : 0;
    pinfo->hCursor = s.cursor;
    pinfo->ptScreenPos = s.ptCursor;
    return true;
}

bool ClipCursor(const SRect *prc)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    s.fClipped = prc != nullptr;
    s.rcClip = prc ? *prc : SRect{};
    return true;
}

bool GetClipCursor(SRect *prc)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    *prc = s.rcClip;
    return s.fClipped;
}

uint32_t GetDpiForSystem()
{
    return uint32_t(gdi::GetDeviceCaps(nullptr, gdi::kLogPixelsY));
}

int32_t GetSystemMetrics(int32_t index)
{
    uint32_t cx = 0, cy = 0;
    switch (index) {
    case kSmCxScreen:
    case kSmCyScreen:
        disp::PrimarySize(&cx, &cy);
        return int32_t(index == kSmCxScreen ? cx : cy);
    case kSmCxIcon:
    case kSmCyIcon:
        return kcxIcon;
    case kSmCxSmIcon:
    case kSmCySmIcon:
        return kcxSmallIcon;
    case kSmCxFullScreen:
    case kSmCyFullScreen:
    case kSmCxVirtualScreen:
    case kSmCyVirtualScreen:
        disp::PrimarySize(&cx, &cy);
        return int32_t(index == kSmCxFullScreen || index == kSmCxVirtualScreen ? cx : cy);
    case kSmSwapButton: {
        SWindowSystem &s = System();
        std::lock_guard<std::mutex> guard(s.lock);
        return s.fButtonsSwapped ? 1 : 0;
    }
    case kSmRemoteSession:
    default:
        return 0;
    }
}

uint32_t SetThreadExecutionState(uint32_t flags)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    const uint32_t prev = s.executionState;
    if (flags & kEsContinuous)
        s.executionState = flags;
    return prev | kEsContinuous;
}

void SetMouseButtonsSwapped(bool fSwapped)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    s.fButtonsSwapped = fSwapped;
}

bool GetPhysicalCursorPos(SPoint *ppt)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    *ppt = s.ptCursor;
    return true;
}

bool SetPhysicalCursorPos(int32_t x, int32_t y)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    s.ptCursor = {x, y};
    return true;
}

bool SetCursorPos(int32_t x, int32_t y)
{
    return SetPhysicalCursorPos(x, y);
}

bool ScreenToClient(HWnd hwnd, SPoint *ppt)
{
    SPoint origin{0, 0};
    if (!ClientToScreen(hwnd, &origin))
        return false;
    ppt->x -= origin.x;
    ppt->y -= origin.y;
    return true;
}

bool PhysicalToLogicalPoint(HWnd hwnd, SPoint *)
{
    return IsWindow(hwnd);
}

bool LogicalToPhysicalPoint(HWnd hwnd, SPoint *)
{
    return IsWindow(hwnd);
}

uint32_t GetTickCount()
{
    using namespace std::chrono;
    static const steady_clock::time_point s_start = steady_clock::now();
    const auto ms = duration_cast<milliseconds>(steady_clock::now() - s_start).count();
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    return uint32_t(uint64_t(ms)) + s.msTickOffset;
}

void AdvanceTickCount(uint32_t ms)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    s.msTickOffset += ms;
}

} // namespace wnd
