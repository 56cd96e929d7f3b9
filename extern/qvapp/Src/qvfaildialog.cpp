#include "extern/qvapp/Src/qvfaildialog.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/dialog/dialog.h"
#include "extern/standin/dxgi/dxgi.h"
#include "extern/standin/modules/modules.h"
#include "extern/standin/window/window.h"
#include "extern/standin/xinput/xinput.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace qv {
namespace {

constexpr char kszChannel[] = "FailDialog";
constexpr char kszNativeLayer[] = "Native";
constexpr uint32_t kTimerId = 1;
constexpr uint32_t kTimerMs = 100;

// Button states: bit 0 up, bit 1 pressed in this poll, bit 2 down, bit 3 released in this poll.
constexpr uint32_t kStateUp = 1;
constexpr uint32_t kStatePressed = 6;
constexpr uint32_t kStateHeld = 4;
constexpr uint32_t kStateReleased = 9;
constexpr uint32_t kBitPressed = 2;
constexpr uint32_t kBitDown = 4;
constexpr uint32_t kgrfEdges = 0xA;

constexpr int kcHotKey = 5;
struct SHotKeyDef
{
    uint32_t vk; // 0: no key
    uint16_t padButton;
};
constexpr SHotKeyDef kaHotKey[kcHotKey] = {
    {0, 0x1000},              // pad A
    {wnd::kVkDelete, 0x2000}, // pad B
    {wnd::kVkPause, 0x4000},  // pad X
    {wnd::kVkF8, 0x1000},     // pad A
    {wnd::kVkF6, 0x8000},     // pad Y
};

// The input service's face buttons of player 0 and the assert result each gives.
struct SFaceButton
{
    int32_t code;
    int32_t result;
};
constexpr SFaceButton kaAssertFaceButton[] = {
    {413, kAssertResultIgnoreAlways},
    {410, kAssertResultIgnore},
    {412, kAssertResultBreak},
    {411, kAssertResultExit},
};

uint32_t NextState(uint32_t prev, bool fDown)
{
    const bool fWasDown = (prev & kBitDown) != 0;
    if (fDown)
        return fWasDown ? kStateHeld : kStatePressed;
    return fWasDown ? kStateReleased : kStateUp;
}

bool FJustPressed(uint32_t state)
{
    return (state & kBitPressed) != 0;
}

std::u16string Wide(const char *psz)
{
    return MultiByteToWide(psz, int(std::strlen(psz)));
}

bool FDebuggerPresent()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    return false;
}

void RegisterTemplates()
{
    using dlg::ControlKind;
    dlg::RegisterTemplate(kidAssertDialog,
                          dlg::STemplate{"Assertion Failed!",
                                         493,
                                         122,
                                         {
                                             {ControlKind::CheckBox, kidAssertNeverAgain,
                                              "Do not assert on this condition again.", 7, 90, 135, 10},
                                             {ControlKind::DefaultButton, 1, "Break", 7, 101, 73, 14},
                                             {ControlKind::Button, 2, "Ignore", 89, 101, 72, 14},
                                             {ControlKind::Button, kidAssertExit, "Exit", 328, 101, 78, 14},
                                             {ControlKind::Link, kidAssertText, "", 38, 10, 448, 79},
                                             {ControlKind::Icon, kidDialogIcon, "", 7, 9, 21, 20},
                                         }});
    dlg::RegisterTemplate(
        kidFailDialog,
        dlg::STemplate{"",
                       367,
                       246,
                       {
                           {ControlKind::DefaultButton, 1, "OK", 16, 124, 50, 15},
                           {ControlKind::Button, kidFailDebug, "Debug", 72, 124, 34, 15, true},
                           {ControlKind::Button, kidFailMinidump, "Write Minidump", 114, 124, 58, 15, true},
                           {ControlKind::Button, kidFailExtended, "", 182, 124, 110, 15, true},
                           {ControlKind::Static, kidFailMessage, "", 40, 17, 282, 88},
                           {ControlKind::GroupBox, -1, "", 7, 7, 355, 112},
                           {ControlKind::GroupBox, kidFailCallstack, "Callstack", 7, 149, 355, 90},
                           {ControlKind::Edit, kidFailDetails, "", 7, 158, 345, 77},
                           {ControlKind::Icon, kidDialogIcon, "", 12, 12, 20, 20},
                       }});
}

class QvFailDialogImpl;

// What a dialog procedure needs; passed as the dialog's parameter.
struct SDialogParam
{
    QvFailDialogImpl *pself;
    const char *pszMessage;
    const char *pszDetails;
};

class QvFailDialogImpl final : public IQvFailDialog
{
public:
    explicit QvFailDialogImpl(IQvResourceLoader *ploader) : m_ploader(ploader) { RegisterTemplates(); }
    ~QvFailDialogImpl() override
    {
        if (m_hmodXInput)
            modules::Free(m_hmodXInput);
    }

    int32_t ShowFailDialog(const std::string &message, void *pvExtra) override
    {
        return ShowFailDialogEx(message, std::string(), pvExtra, int64_t(std::time(nullptr)));
    }

    int32_t ShowFailMessage(const std::string &message) override { return ShowFailDialog(message, nullptr); }

    int32_t ShowFailDialogEx(const std::string &message, const std::string &details, void *, int64_t) override
    {
        m_fFailShowing = true;
        if (IQvDXGI *pdxgi = GetDXGI(); pdxgi && pdxgi->PSwapChain())
            pdxgi->PSwapChain()->SetFullscreenState(false, nullptr);
        IQvGameWindow *pwindow = GetGameWindow();
        if (pwindow && pwindow->PWindowHandle())
            wnd::ShowWindow(pwindow->PWindowHandle(), wnd::kSwMinimize);
        const bool fNative = FPushNative();
        SDialogParam param{this, message.c_str(), details.c_str()};
        const intptr_t result =
            dlg::DialogBoxParam(kidFailDialog, POwner(), &FailDialogProc, reinterpret_cast<intptr_t>(&param));
        const int32_t answer = AnswerOf(result, "Failed to create fail dialog: \"%s\" (0x%08x)");
        if (fNative)
            GetGameState()->PopLayer(kszNativeLayer);
        m_fFailShowing = false;
        return answer;
    }

    int32_t ShowAssertDialog(const char *pszText) override
    {
        LogChannel(kszChannel, "Assert: \"%s\"", pszText ? pszText : "");
        if (m_fAssertShowing)
            return kAssertResultIgnore;
        m_fAssertShowing = true;
        const bool fNative = FPushNative();
        SDialogParam param{this, pszText ? pszText : "", ""};
        const intptr_t result = dlg::DialogBoxParam(kidAssertDialog, POwner(), &AssertDialogProc,
                                                    reinterpret_cast<intptr_t>(&param));
        const int32_t answer = AnswerOf(result, "Failed to create assert dialog: \"%s\" (0x%08x)");
        if (fNative)
            GetGameState()->PopLayer(kszNativeLayer);
        m_fAssertShowing = false;
        return answer;
    }

private:
    static bool FPushNative()
    {
        IQvGameState *pstate = GetGameState();
        if (!pstate || !pstate->FHasLayer(kszNativeLayer))
            return false;
        pstate->PushLayer(kszNativeLayer);
        return true;
    }

    // The game window, else none (the launcher's window owns nothing headless).
    static void *POwner()
    {
        IQvGameWindow *pwindow = GetGameWindow();
        wnd::HWnd hwnd = pwindow ? pwindow->PWindowHandle() : nullptr;
        if (hwnd)
            wnd::SetForegroundWindow(hwnd);
        return hwnd;
    }

    static int32_t AnswerOf(intptr_t result, const char *pszFailFormat)
    {
        const uint32_t error = dlg::GetLastError();
        if (result != -1 && error == 0)
            return int32_t(result);
        LogChannel(kszChannel, pszFailFormat, wnd::ErrorText(error).c_str(), error);
        return FDebuggerPresent() ? kFailDialogDebug : kFailDialogCancel;
    }

    void LoadXInput()
    {
        if (m_fXInputTried)
            return;
        m_fXInputTried = true;
        m_hmodXInput = modules::Load(modules::SystemFolder() + xinput::kszLibraryPrimary);
        if (!m_hmodXInput)
            m_hmodXInput = modules::Load(modules::SystemFolder() + xinput::kszLibraryFallback);
        if (m_hmodXInput)
            m_pfnGetState =
                reinterpret_cast<xinput::PfnGetState>(modules::GetProc(m_hmodXInput, xinput::kszGetState));
        m_fXInputAvailable = m_hmodXInput && m_pfnGetState;
    }

    void PollHotKeys()
    {
        uint16_t padButtons = 0;
        xinput::SState state{};
        if (m_fXInputAvailable && m_pfnGetState(0, &state) == xinput::kErrorSuccess)
            padButtons = state.gamepad.buttons;
        for (int row = 0; row < kcHotKey; ++row) {
            const bool fKey = kaHotKey[row].vk && (wnd::GetKeyState(kaHotKey[row].vk) & 0x8000);
            m_aHotKey[row][0] = NextState(m_aHotKey[row][0], fKey);
            m_aHotKey[row][1] = NextState(m_aHotKey[row][1], (padButtons & kaHotKey[row].padButton) != 0);
        }
    }

    bool FRowPressed(int row) const
    {
        return FJustPressed(m_aHotKey[row][0]) || FJustPressed(m_aHotKey[row][1]);
    }

    // A key already held when the dialog opens does not count.
    void StartHotKeys()
    {
        LoadXInput();
        PollHotKeys();
        for (auto &row : m_aHotKey)
            for (uint32_t &state : row)
                state &= ~kgrfEdges;
    }

    // Every way out: the buttons, the hot keys and the close message (its lParam is the result,
    // 0 from the close box).
    static void Close(dlg::HDlg hdlg, intptr_t result)
    {
        dlg::KillTimer(hdlg, kTimerId);
        dlg::EndDialog(hdlg, result);
    }

    static void InitCommon(dlg::HDlg hdlg, const char *pszIcon, QvFailDialogImpl *pself)
    {
        IQvApp *papp = GetApp();
        dlg::SetCaption(hdlg, papp && papp->PszProductName() ? papp->PszProductName() : u"");
        dlg::SetItemImage(hdlg, kidDialogIcon, pszIcon);
        pself->StartHotKeys();
    }

    static intptr_t AssertDialogProc(dlg::HDlg hdlg, uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        auto *pparam = reinterpret_cast<SDialogParam *>(dlg::GetParam(hdlg));
        QvFailDialogImpl *pself = pparam->pself;
        switch (message) {
        case dlg::kWmInitDialog:
            InitCommon(hdlg, "Dialog_Assert_Icon", pself);
            dlg::SetItemText(hdlg, kidAssertText, Wide(pparam->pszMessage));
            dlg::SetFocus(hdlg, kidAssertNeverAgain);
            dlg::SetTimer(hdlg, kTimerId, kTimerMs);
            return 1;
        case dlg::kWmCommand:
            switch (int32_t(wParam & 0xffff)) {
            case 1:
                Close(hdlg, kAssertResultBreak);
                break;
            case 2:
                Close(hdlg, dlg::IsButtonChecked(hdlg, kidAssertNeverAgain) ? kAssertResultIgnoreAlways
                                                                            : kAssertResultIgnore);
                break;
            case kidAssertExit:
                Close(hdlg, kAssertResultExit);
                break;
            default:
                break;
            }
            return 1;
        case dlg::kWmTimer: {
            if (pself->FRowPressed(3))
                return Close(hdlg, kAssertResultIgnore), 1;
            if (pself->FRowPressed(1))
                return Close(hdlg, kAssertResultExit), 1;
            if (pself->FRowPressed(4))
                return Close(hdlg, kAssertResultIgnoreAlways), 1;
            if (pself->FRowPressed(2))
                return Close(hdlg, kAssertResultBreak), 1;
            if (IQvInput *pinput = GetInput()) {
                pinput->Update(0.0f, true);
                for (const SFaceButton &face : kaAssertFaceButton)
                    if (FJustPressed(uint32_t(pinput->ButtonState(face.code, 0))))
                        return Close(hdlg, face.result), 1;
            }
            pself->PollHotKeys();
            return 1;
        }
        case dlg::kWmClose:
            return Close(hdlg, lParam), 1;
        default:
            return 0;
        }
    }

    static intptr_t FailDialogProc(dlg::HDlg hdlg, uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        auto *pparam = reinterpret_cast<SDialogParam *>(dlg::GetParam(hdlg));
        QvFailDialogImpl *pself = pparam->pself;
        switch (message) {
        case dlg::kWmInitDialog: {
            InitCommon(hdlg, "Dialog_Exception_Icon", pself);
            int32_t topCallstack = 0;
            dlg::GetSize(hdlg, &pself->m_cxFull, &pself->m_cyFull);
            dlg::GetItemTop(hdlg, kidFailCallstack, &topCallstack);
            pself->m_cyCollapsed = topCallstack;
            pself->m_fExtended = false;
            dlg::ShowItem(hdlg, kidFailDebug, false);
            dlg::ShowItem(hdlg, kidFailMinidump, false);
            dlg::ShowItem(hdlg, kidFailExtended, false);
            dlg::SetItemText(hdlg, kidFailCallstack, u"Callstack");
            dlg::SetItemText(hdlg, kidFailMessage, Wide(pparam->pszMessage));
            dlg::SetItemText(hdlg, kidFailDetails, Wide(pparam->pszDetails));
            dlg::SetSize(hdlg, pself->m_cxFull, pself->m_cyCollapsed);
            dlg::SetItemText(hdlg, kidFailExtended, u"Show extended info");
            dlg::SetTimer(hdlg, kTimerId, kTimerMs);
            return 1;
        }
        case dlg::kWmCommand:
            switch (int32_t(wParam & 0xffff)) {
            case dlg::kIdOk:
                Close(hdlg, kFailDialogOk);
                break;
            case dlg::kIdCancel:
                Close(hdlg, kFailDialogCancel);
                break;
            case kidFailDebug:
                Close(hdlg, kFailDialogDebug);
                break;
            case kidFailExtended:
                pself->m_fExtended = !pself->m_fExtended;
                dlg::SetSize(hdlg, pself->m_cxFull,
                             pself->m_fExtended ? pself->m_cyFull : pself->m_cyCollapsed);
                dlg::SetItemText(hdlg, kidFailExtended,
                                 pself->m_fExtended ? u"Hide extended info" : u"Show extended info");
                break;
            default:
                break;
            }
            return 1;
        case dlg::kWmTimer:
            if (pself->FRowPressed(0))
                return Close(hdlg, kFailDialogOk), 1;
            if (pself->FRowPressed(1))
                return Close(hdlg, kFailDialogCancel), 1;
            pself->PollHotKeys();
            return 1;
        case dlg::kWmClose:
            return Close(hdlg, lParam), 1;
        default:
            return 0;
        }
    }

    [[maybe_unused]] IQvResourceLoader *m_ploader; // not owned; the icons come from it
    int32_t m_cxFull = 0, m_cyCollapsed = 0, m_cyFull = 0;
    bool m_fExtended = false;
    bool m_fFailShowing = false;
    bool m_fAssertShowing = false;
    bool m_fXInputTried = false;
    bool m_fXInputAvailable = false;
    modules::HModule m_hmodXInput = nullptr;
    xinput::PfnGetState m_pfnGetState = nullptr;
    uint32_t m_aHotKey[kcHotKey][2] = {}; // keyboard, pad; button states
};

} // namespace

IQvFailDialog *NewFailDialog(IQvResourceLoader *ploader)
{
    return new QvFailDialogImpl(ploader);
}

} // namespace qv
