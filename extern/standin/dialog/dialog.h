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
constexpr uint32_t kWmCommand = 0x0111;
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmClose = 0x0010;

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
void GetSize(HDlg hdlg, int32_t *pcx, int32_t *pcy);
void SetSize(HDlg hdlg, int32_t cx, int32_t cy);
bool SetTimer(HDlg hdlg, uint32_t id, uint32_t ms);
bool KillTimer(HDlg hdlg, uint32_t id);
bool HasTimer(HDlg hdlg);

// A scripted event. Command sends the command message for a control (a check box flips first,
// as a click does); Check sets a check box; Tick sends one timer message when a timer runs;
// Close sends the close message with lParam 0 (the close box); Call runs a function with the
// dialog (a test changes key or pad states, or reads the controls).
struct SEvent
{
    enum Kind : uint8_t
    {
        Command,
        Check,
        Tick,
        Close,
        Call,
    } kind;
    int32_t id = 0;
    std::function<void(HDlg)> pfn;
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
