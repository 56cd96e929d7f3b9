#pragma once

#include "extern/standin/display/display.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Stand-in for the window system, headless: window classes; windows with class, styles,
// rectangle, visibility, activation and a system menu; a message queue per thread (post, get,
// peek, dispatch to the window procedure); the cursor; raw-input blocks. Nothing is drawn.
//
// Messages that a desktop sends on its own (activation, position changes, display changes) are
// posted to the queue of the thread that owns the window, never delivered across threads.
//
// The headless "user" arrives with the first top-level window: from then on SIGINT or SIGTERM,
// or the frame count given by QUILLMARCH_FRAMES, closes the top-level windows by posting the
// close message to them, so the program's own close path runs. Signal handlers only raise a
// flag; the close is posted by the next message wait or pumped frame.
//
// Any thread may call; one lock guards classes, windows and queues, and it is never held while
// a window procedure runs.
namespace wnd {

struct SWnd;
using HWnd = SWnd *;
struct SCursorHandle;
using HCursor = SCursorHandle *;
struct SIconHandle;
using HIcon = SIconHandle *;
struct SMenuHandle;
using HMenu = SMenuHandle *;
using SRect = disp::SRect;

using WndProc = intptr_t (*)(HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct SMsg
{
    HWnd hwnd;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

struct SPoint
{
    int32_t x, y;
};

struct SWndClass
{
    uint32_t style;
    WndProc pfnWndProc;
    HCursor hCursor;
    const char *pszClassName;
    HIcon hIcon = nullptr;   // the large icon
    HIcon hIconSm = nullptr; // the small icon
};

struct SWindowPlacement
{
    uint32_t flags;
    uint32_t showCmd;
    SPoint ptMinPosition;
    SPoint ptMaxPosition;
    SRect rcNormalPosition;
};

struct SMenuItem
{
    bool fSeparator;
    uint32_t id;
    std::string text; // UTF-8
    bool fChecked;
};

struct SCursorInfo
{
    uint32_t flags; // kCursorShowing when the display count is not negative
    HCursor hCursor;
    SPoint ptScreenPos;
};

// Message numbers.
constexpr uint32_t kWmNull = 0x0000;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmChildActivate = 0x0022;
constexpr uint32_t kWmWindowPosChanged = 0x0047;
constexpr uint32_t kWmInputLangChange = 0x0051;
constexpr uint32_t kWmDisplayChange = 0x007E;
constexpr uint32_t kWmNcActivate = 0x0086;
constexpr uint32_t kWmInput = 0x00FF;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmPrintClient = 0x0318;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmSysKeyDown = 0x0104;
constexpr uint32_t kWmUniChar = 0x0109;
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kWmLButtonDblClk = 0x0203;
constexpr uint32_t kWmRButtonDblClk = 0x0206;
constexpr uint32_t kWmMButtonDblClk = 0x0209;
constexpr uint32_t kWmSizing = 0x0214;
constexpr uint32_t kWmDeviceChange = 0x0219;
constexpr uint32_t kWmEnterSizeMove = 0x0231;
constexpr uint32_t kWmExitSizeMove = 0x0232;
constexpr uint32_t kWmUser = 0x0400;

// Styles.
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsMinimize = 0x20000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsClipSiblings = 0x04000000;
constexpr uint32_t kWsClipChildren = 0x02000000;
constexpr uint32_t kWsMaximize = 0x01000000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsCaption = 0x00C00000; // includes the border
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsThickFrame = 0x00040000;
constexpr uint32_t kWsMinimizeBox = 0x00020000;
constexpr uint32_t kWsMaximizeBox = 0x00010000;
constexpr uint32_t kWsOverlappedWindow =
    kWsCaption | kWsSysMenu | kWsThickFrame | kWsMinimizeBox | kWsMaximizeBox;
constexpr uint32_t kWsExTopmost = 0x00000008;
constexpr uint32_t kWsExToolWindow = 0x00000080;

// Class styles.
constexpr uint32_t kCsVRedraw = 0x0001;
constexpr uint32_t kCsHRedraw = 0x0002;
constexpr uint32_t kCsDblClks = 0x0008;

// Show commands.
constexpr uint32_t kSwHide = 0;
constexpr uint32_t kSwShowNormal = 1;
constexpr uint32_t kSwShowMinimized = 2;
constexpr uint32_t kSwMaximize = 3;
constexpr uint32_t kSwShowNoActivate = 4;
constexpr uint32_t kSwShow = 5;
constexpr uint32_t kSwMinimize = 6;
constexpr uint32_t kSwShowMinNoActive = 7;
constexpr uint32_t kSwShowNa = 8;
constexpr uint32_t kSwRestore = 9;

// SetWindowPos.
constexpr uint32_t kSwpNoSize = 0x0001;
constexpr uint32_t kSwpNoMove = 0x0002;
constexpr uint32_t kSwpNoZOrder = 0x0004;
constexpr uint32_t kSwpNoRedraw = 0x0008;
constexpr uint32_t kSwpNoActivate = 0x0010;
constexpr uint32_t kSwpShowWindow = 0x0040;
constexpr uint32_t kSwpHideWindow = 0x0080;
constexpr uint32_t kSwpNoSendChanging = 0x0400;
const HWnd kHwndTopmost = reinterpret_cast<HWnd>(intptr_t(-1));
const HWnd kHwndNoTopmost = reinterpret_cast<HWnd>(intptr_t(-2));
// PostMessage to every top-level window.
const HWnd kHwndBroadcast = reinterpret_cast<HWnd>(intptr_t(0xffff));

// Window and class long values.
constexpr int32_t kGwlStyle = -16;
constexpr int32_t kGwlExStyle = -20;
constexpr int32_t kGwlpUserData = -21; // a value the window's owner keeps with it
constexpr int32_t kGclpHCursor = -12;
constexpr int32_t kGclpHIcon = -14;   // read only here
constexpr int32_t kGclpHIconSm = -34; // read only here

// System commands (the low four bits are the system's own).
constexpr uint32_t kScClose = 0xF060;
constexpr uint32_t kScKeyMenu = 0xF100;
constexpr uint32_t kScScreenSave = 0xF140;
constexpr uint32_t kScMonitorPower = 0xF170;

// Activation, size and sizing-edge codes.
constexpr uint32_t kWaInactive = 0;
constexpr uint32_t kWaActive = 1;
constexpr uint32_t kSizeRestored = 0;
constexpr uint32_t kSizeMinimized = 1;
constexpr uint32_t kSizeMaximized = 2;
constexpr uint32_t kWmszLeft = 1;
constexpr uint32_t kWmszRight = 2;
constexpr uint32_t kWmszTop = 3;
constexpr uint32_t kWmszTopLeft = 4;
constexpr uint32_t kWmszTopRight = 5;
constexpr uint32_t kWmszBottom = 6;
constexpr uint32_t kWmszBottomLeft = 7;
constexpr uint32_t kWmszBottomRight = 8;

// Keys and key-message bits.
constexpr uint32_t kVkTab = 0x09;
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkShift = 0x10;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkF4 = 0x73;
constexpr uint32_t kVkPause = 0x13;
constexpr uint32_t kVkDelete = 0x2E;
constexpr uint32_t kVkF6 = 0x75;
constexpr uint32_t kVkF8 = 0x77;
constexpr intptr_t kKeyAltDown = intptr_t(1) << 29; // lParam bit of a system key message

// System metrics.
constexpr int32_t kSmCxScreen = 0;
constexpr int32_t kSmCyScreen = 1;
constexpr int32_t kSmCxIcon = 11;
constexpr int32_t kSmCyIcon = 12;
constexpr int32_t kSmCxSmIcon = 49;
constexpr int32_t kSmCySmIcon = 50;
constexpr int32_t kSmRemoteSession = 0x1000;
constexpr int32_t kSmCxFullScreen = 16;
constexpr int32_t kSmCyFullScreen = 17;
constexpr int32_t kSmSwapButton = 23;
constexpr int32_t kSmCxVirtualScreen = 78;
constexpr int32_t kSmCyVirtualScreen = 79;

// Execution state.
constexpr uint32_t kEsSystemRequired = 0x00000001;
constexpr uint32_t kEsDisplayRequired = 0x00000002;
constexpr uint32_t kEsContinuous = 0x80000000;

constexpr uint32_t kCursorShowing = 0x00000001;
constexpr uint32_t kRidInput = 0x10000003;
constexpr uint32_t kcbRawInputHeader = 24;
constexpr uint32_t kRawInputError = uint32_t(-1);
constexpr uint32_t kMfChecked = 0x0008;
constexpr uint32_t kMfUnchecked = 0x0000;
constexpr uint32_t kMenuItemMissing = uint32_t(-1);

// Error codes of GetLastError.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInvalidWindowHandle = 1400;
constexpr uint32_t kErrorClassAlreadyExists = 1410;
constexpr uint32_t kErrorClassDoesNotExist = 1411;
constexpr uint32_t kErrorInvalidThreadId = 1444;

// The calling thread's last error, set by failing calls.
uint32_t GetLastError();
// The system's text for an error code; empty for an unknown code.
std::string ErrorText(uint32_t code);

// Window classes.
bool RegisterClass(const SWndClass &wc);
bool UnregisterClass(const char *pszClassName);

// Windows. A window belongs to the thread that creates it; only that thread may destroy it.
HWnd CreateWindowEx(uint32_t exStyle, const char *pszClassName, const char *pszTitle, uint32_t style,
                    int32_t x, int32_t y, int32_t cx, int32_t cy, HWnd parent);
// Sends the destroy message to the window's procedure, then removes the window.
bool DestroyWindow(HWnd hwnd);
bool IsWindow(HWnd hwnd);
HWnd GetParent(HWnd hwnd);
uint32_t GetWindowThreadId(HWnd hwnd);
bool SetWindowText(HWnd hwnd, const char *pszText);
std::string GetWindowText(HWnd hwnd);
// Style, extended style or user data; setting returns the previous value, 0 on failure.
intptr_t GetWindowLongPtr(HWnd hwnd, int32_t index);
intptr_t SetWindowLongPtr(HWnd hwnd, int32_t index, intptr_t value);
// GCLP_HCURSOR of the window's class.
intptr_t GetClassLongPtr(HWnd hwnd, int32_t index);
intptr_t SetClassLongPtr(HWnd hwnd, int32_t index, intptr_t value);
bool GetWindowRect(HWnd hwnd, SRect *prc);
bool GetClientRect(HWnd hwnd, SRect *prc);
bool ClientToScreen(HWnd hwnd, SPoint *ppt);
// Grows a client rectangle to the window rectangle of the style.
bool AdjustWindowRect(SRect *prc, uint32_t style, bool fMenu);
// True when the window was visible before.
bool ShowWindow(HWnd hwnd, uint32_t showCmd);
bool IsWindowVisible(HWnd hwnd);
bool IsIconic(HWnd hwnd);
bool IsZoomed(HWnd hwnd);
bool SetWindowPos(HWnd hwnd, HWnd insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);
// The normal position is in workspace coordinates: relative to the work area of the monitor it
// lies on (tool windows: screen coordinates).
bool SetWindowPlacement(HWnd hwnd, const SWindowPlacement &placement);
bool SetForegroundWindow(HWnd hwnd);
HWnd GetForegroundWindow();
bool InvalidateRect(HWnd hwnd, const SRect *prc, bool fErase);
disp::HMonitor MonitorFromWindow(HWnd hwnd, uint32_t flags);

// Messages.
bool PostMessage(HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The calling thread's next get returns the quit message once its posted messages are done.
void PostQuitMessage(int32_t exitCode);
// Waits for the calling thread's next message; 0 for the quit message, else positive.
int32_t GetMessage(SMsg *pmsg);
// The next message without waiting; false when there is none.
bool PeekMessage(SMsg *pmsg, bool fRemove);
// No keyboard layout exists headless, so no character messages are made.
bool TranslateMessage(const SMsg *pmsg);
intptr_t DispatchMessage(const SMsg *pmsg);
// Calls the procedure of a window of the calling thread; 0 and no call for other windows.
intptr_t SendMessage(HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Alt+F4 becomes the close command, the close command the close message, the close message
// destroys the window; everything else answers 0.
intptr_t DefWindowProc(HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Waits until the calling thread has a posted message; false when the wait ended without one
// (a pending signal was served). With an empty queue, a window marked by InvalidateRect gets
// its paint message first. Headless, nobody types: the scripted input comes first, one
// event per wait; once none is left, the user answers the window in front with Enter, and a
// window still waiting after that with its close request, as a dialog is answered.
bool WaitMessage();

// Window timers. A headless wait never lets time pass on its own: timers fire when the script
// ticks them (or TickTimers is called).
bool SetTimer(HWnd hwnd, uintptr_t id, uint32_t ms);
bool KillTimer(HWnd hwnd, uintptr_t id);
// Posts the timer message of every timer of the calling thread's windows.
void TickTimers();

// Test seam: what the user does while a thread waits. Key posts the key's down and up messages
// to the window in front; Tick runs TickTimers; Call runs a function.
struct SInputEvent
{
    enum Kind : uint8_t
    {
        Key,
        Tick,
        Call,
    } kind;
    uint32_t vk = 0;
    std::function<void()> pfn;
};
void ScriptInput(const std::vector<SInputEvent> &aEvent);
// Forgets the scripted input and which windows the user has answered.
void ResetInput();

// System menu.
HMenu GetSystemMenu(HWnd hwnd, bool fRevert);
bool InsertMenuItem(HMenu hmenu, uint32_t position, bool fByPosition, const SMenuItem &item);
// The previous check state (kMfChecked or kMfUnchecked), kMenuItemMissing without such an item.
uint32_t CheckMenuItem(HMenu hmenu, uint32_t id, uint32_t check);
int32_t GetMenuItemCount(HMenu hmenu);
bool GetMenuItemByPosition(HMenu hmenu, uint32_t position, SMenuItem *pitem);
bool DrawMenuBar(HWnd hwnd);

// Cursor.
HCursor SetCursor(HCursor hcursor);
// The new display count; the cursor shows while it is not negative.
int32_t ShowCursor(bool fShow);
bool GetCursorInfo(SCursorInfo *pinfo);
// Null frees the cursor.
bool ClipCursor(const SRect *prc);
// False when the cursor is free.
bool GetClipCursor(SRect *prc);

// Raw input: the block behind a raw-input message's handle. Without data, *pcbSize gets the
// size. Returns the bytes copied, 0 for a size query, kRawInputError on failure.
uint32_t GetRawInputData(intptr_t hRawInput, uint32_t command, void *pvData, uint32_t *pcbSize,
                         uint32_t cbHeader);
// Test seam for input devices: keeps a copy of the block and posts the raw-input message for it.
bool SubmitRawInput(HWnd hwnd, const void *pvData, uint32_t cb);

int32_t GetSystemMetrics(int32_t index);
// The system's dots per inch: the screen's, as the drawing stand-in keeps them.
uint32_t GetDpiForSystem();
// Test seam: the user's choice of swapped mouse buttons (SM_SWAPBUTTON).
void SetMouseButtonsSwapped(bool fSwapped);

// The cursor on the desktop. Physical and logical coordinates are the same headless.
bool GetPhysicalCursorPos(SPoint *ppt);
bool SetPhysicalCursorPos(int32_t x, int32_t y);
bool SetCursorPos(int32_t x, int32_t y);
bool ScreenToClient(HWnd hwnd, SPoint *ppt);
bool PhysicalToLogicalPoint(HWnd hwnd, SPoint *ppt);
bool LogicalToPhysicalPoint(HWnd hwnd, SPoint *ppt);

// Milliseconds since the system started, wrapping at 2^32. Test seam: moves the clock ahead.
uint32_t GetTickCount();
void AdvanceTickCount(uint32_t ms);
// Returns the previous state.
uint32_t SetThreadExecutionState(uint32_t flags);

// The keyboard's key states: the high bit is set while the key is down. Headless no key is down
// unless a test holds one down through the seam.
int16_t GetKeyState(uint32_t vk);
void SetKeyDownForTest(uint32_t vk, bool fDown);

// The headless user. Installing (again) reads QUILLMARCH_FRAMES and restarts the frame count.
void InstallHeadlessUser();
// A frame has been pumped; counts towards QUILLMARCH_FRAMES and acts on a pending signal.
void NoteFramePumped();

} // namespace wnd
