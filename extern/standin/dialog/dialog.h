#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Stand-in for the system's modal dialogs on a headless host. A dialog is built from a template
// that the program registers under its resource number (controls with ids, kinds and texts); its
// procedure gets the usual init, command, timer and close messages. Controls keep real state:
// texts, check marks, visibility, enable state and the dialog's size.
//
// Nobody sits in front of a headless host: a dialog runs the events a test scripted, in order,
// and once none are left it is answered with its default push button, as a user pressing Enter
// would. Modal dialogs run on the calling thread; one lock guards the script and the record.
namespace dlg {

struct SDialog;
using HDlg = SDialog *;
using DlgProc = intptr_t (*)(HDlg hdlg, uint32_t message, uintptr_t wParam, intptr_t lParam);

constexpr uint32_t kWmInitDialog = 0x0110;
constexpr uint32_t kWmCommand = 0x0111; // wParam: control id | notification << 16
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmNotify = 0x004E;  // wParam: control id; lParam: notification code
constexpr uint32_t kWmHScroll = 0x0114; // wParam: code | position << 16; lParam: control id (0: none)

// Notifications and scroll codes.
constexpr uint32_t kCbnSelChange = 1;
constexpr intptr_t kTcnSelChange = -551;
constexpr uint32_t kTbLineUp = 0;
constexpr uint32_t kTbLineDown = 1;
constexpr uint32_t kTbPageUp = 2;
constexpr uint32_t kTbPageDown = 3;
constexpr uint32_t kTbThumbPosition = 4;
constexpr uint32_t kTbThumbTrack = 5;
constexpr uint32_t kTbTop = 6;
constexpr uint32_t kTbBottom = 7;

// Keys the dialog manager handles.
constexpr uint32_t kVkTab = 0x09;
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;

constexpr int32_t kIdOk = 1;
constexpr int32_t kIdCancel = 2;

enum class ControlKind : uint8_t
{
    Button,
    DefaultButton,
    CheckBox,
    Static,
    Edit,
    GroupBox,
    Link,
    Icon,
    ComboBox, // a drop-down list: texts and a selection
    TrackBar, // a position in 0..100
    Tab,      // tab texts and the current tab
};

struct SControlTemplate
{
    ControlKind kind;
    int32_t id;
    const char *pszText;
    int32_t x, y, cx, cy; // dialog units
    bool fHidden = false;
};

struct STemplate
{
    const char *pszCaption;
    int32_t cx, cy; // dialog units
    std::vector<SControlTemplate> controls;
};

// Registers (or replaces) the template of a resource number.
void RegisterTemplate(int32_t resource, const STemplate &tmpl);

// Runs the dialog to its end; its result, or -1 (last error set) when the resource is unknown.
intptr_t DialogBoxParam(int32_t resource, void *pOwner, DlgProc proc, intptr_t param);
void EndDialog(HDlg hdlg, intptr_t result);
// The last error of the calling thread's dialog calls; 0 after a dialog ran.
uint32_t GetLastError();
constexpr uint32_t kErrorResourceNotFound = 1813;

intptr_t GetParam(HDlg hdlg); // the parameter the dialog was opened with
void *GetOwner(HDlg hdlg);
int32_t GetResource(HDlg hdlg);
void SetCaption(HDlg hdlg, const std::u16string &caption);
std::u16string GetCaption(HDlg hdlg);
bool SetItemText(HDlg hdlg, int32_t id, const std::u16string &text);
std::u16string GetItemText(HDlg hdlg, int32_t id);
bool CheckButton(HDlg hdlg, int32_t id, bool fChecked);
bool IsButtonChecked(HDlg hdlg, int32_t id);
bool ShowItem(HDlg hdlg, int32_t id, bool fShow);
bool IsItemVisible(HDlg hdlg, int32_t id);
bool EnableItem(HDlg hdlg, int32_t id, bool fEnable);
bool IsItemEnabled(HDlg hdlg, int32_t id);
bool SetItemImage(HDlg hdlg, int32_t id, const void *pvImage);
bool SetFocus(HDlg hdlg, int32_t id);
int32_t GetFocus(HDlg hdlg);
// Item rectangle in pixels relative to the dialog (a dialog unit is two pixels here).
bool GetItemTop(HDlg hdlg, int32_t id, int32_t *py);
bool MoveItemBy(HDlg hdlg, int32_t id, int32_t dy);
bool GetItemSize(HDlg hdlg, int32_t id, int32_t *pcx, int32_t *pcy);
bool SetItemSize(HDlg hdlg, int32_t id, int32_t cx, int32_t cy);
// Combo boxes and tab controls: their texts and selection (-1: none).
bool ResetList(HDlg hdlg, int32_t id);
bool AddListText(HDlg hdlg, int32_t id, const std::u16string &text);
std::vector<std::u16string> ListTexts(HDlg hdlg, int32_t id);
bool SetSelection(HDlg hdlg, int32_t id, int32_t index);
int32_t GetSelection(HDlg hdlg, int32_t id);
// Track bars: the thumb's position, kept inside 0..100.
bool SetTrackPosition(HDlg hdlg, int32_t id, int32_t pos);
int32_t GetTrackPosition(HDlg hdlg, int32_t id);
constexpr int32_t kTrackMax = 100;
// A named value kept with the dialog (a window property).
void SetProp(HDlg hdlg, const char *pszName, void *pv);
void *GetProp(HDlg hdlg, const char *pszName);
// Calls the dialog's procedure.
intptr_t SendMessage(HDlg hdlg, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The dialog manager's keyboard: Enter presses the default button, Escape Cancel, Tab and
// Shift+Tab move the focus over the visible, enabled controls; arrows step the focused combo
// box, track bar or tab control as a user would.
void PressKey(HDlg hdlg, uint32_t vk, bool fShift);
// The innermost dialog running on the calling thread; null when none runs.
HDlg ActiveDialog();
// While a modal dialog waits, the thread's other windows keep getting their messages: a tick
// also runs this pump (the window system's timers and queue). Null: none.
using PfnPump = void (*)();
void SetMessagePump(PfnPump pfn);
void GetSize(HDlg hdlg, int32_t *pcx, int32_t *pcy);
void SetSize(HDlg hdlg, int32_t cx, int32_t cy);
bool SetTimer(HDlg hdlg, uint32_t id, uint32_t ms);
bool KillTimer(HDlg hdlg, uint32_t id);
bool HasTimer(HDlg hdlg);

// A scripted event. Command sends the command message for a control (a check box flips first,
// as a click does); Check sets a check box; Tick sends one timer message when a timer runs and
// runs the message pump; Close sends the close message with lParam 0 (the close box); Call runs
// a function with the dialog (a test changes key or pad states, or reads the controls). Select
// picks entry `value` of a combo box and notifies the change; Scroll sends the track bar's
// scroll code `value` (a thumb code moves the thumb to `position` first); TabTo picks tab
// `value` and notifies; Key presses key `id` (`value` 1: with Shift).
struct SEvent
{
    enum Kind : uint8_t
    {
        Command,
        Check,
        Tick,
        Close,
        Call,
        Select,
        Scroll,
        TabTo,
        Key,
    } kind;
    int32_t id = 0;
    std::function<void(HDlg)> pfn;
    int32_t value = 0;
    int32_t position = 0;
};

// Test seam: the next dialogs run these events in order.
void ScriptEvents(const std::vector<SEvent> &aEvent);

struct SRecord
{
    int32_t resource;
    std::u16string caption;
    intptr_t result;
};
std::vector<SRecord> Records();
// Forgets the record and any events still scripted.
void Reset();

} // namespace dlg
