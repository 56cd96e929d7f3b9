#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvconfigdialog.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlauncher_impl.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvresourceloader.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvsteaminput.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/dialog/dialog.h"
#include "extern/standin/gdi/gdi.h"
#include "extern/standin/window/window.h"

#include <algorithm>
#include <chrono>

namespace qv {
namespace {

constexpr char kszChannel[] = "Launcher";
constexpr char kszSetMenus[] = "Set_Menus";
constexpr char kszDefaultFace[] = "MS Shell Dlg";
constexpr int32_t kDpiBase = 96;
constexpr int32_t kPointsPerInch = 72;
constexpr int32_t kDefaultButtonPoints = 12;
constexpr int32_t kDefaultSmallPoints = 10;
constexpr int32_t kQualityNonAntialiased = 3;
constexpr uint32_t kTimerId = 0;
constexpr uint32_t kTimerMs = 100;
constexpr int32_t kPadCodeBase = 400;
constexpr int32_t kUnbound = 1000;
constexpr uint32_t kWsPopupWindow = 0x80880000;
constexpr uint32_t kWsExComposited = 0x02000000;
constexpr uint32_t kSwShowNormal = 1;
constexpr uint32_t kSwpNoMove = 0x0002;
constexpr uint32_t kSwpNoSize = 0x0001;

struct SPadAction
{
    const char *pszName;
    int32_t code;
    PfnLauncherPad pfn;
};

// Milliseconds of a monotonic clock.
uint64_t TickCount64()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    return c ? int32_t((int64_t(a) * b + (c / 2)) / c) : -1;
}

// The launcher whose window is open; the window procedure finds it here (one launcher exists).
QvLauncherImpl *s_plauncherOpen = nullptr;

// While the modal options dialog waits, the launcher's timer keeps running.
void PumpLauncherMessages()
{
    wnd::TickTimers();
    wnd::SMsg msg{};
    while (wnd::PeekMessage(&msg, true)) {
        wnd::TranslateMessage(&msg);
        wnd::DispatchMessage(&msg);
    }
}

} // namespace

QvLauncherImpl::QvLauncherImpl(IQvResourceLoader *ploader) : m_ploader(ploader) {}

QvLauncherImpl::~QvLauncherImpl()
{
    if (m_background)
        gdi::DeleteObject(m_background);
}

int32_t QvLauncherImpl::RunLauncher(SQvGraphicsConfig *pconfig, uint8_t *pfLauncherEnabled)
{
    if (!m_pgame) {
        LogChannel(kszChannel, "Missing game interface for launcher.");
        return kLauncherStateRunning;
    }
    m_pconfig = pconfig;
    m_pfLauncherEnabled = pfLauncherEnabled;
    if (!Open()) {
        Close();
        return kLauncherStateQuit;
    }
    m_state = kLauncherStateRunning;
    wnd::SMsg msg{};
    while (m_state == kLauncherStateRunning) {
        if (wnd::PeekMessage(&msg, true)) {
            wnd::TranslateMessage(&msg);
            wnd::DispatchMessage(&msg);
        } else {
            wnd::WaitMessage();
        }
    }
    Close();
    return m_state;
}

bool QvLauncherImpl::Open()
{
    for (SQvLauncherItem &item : m_items)
        item = SQvLauncherItem{};
    m_itemCount = 0;
    m_selection = 0;
    m_pgame->SetLauncherTexts(this);

    gdi::SDc *pdcScreen = gdi::GetDC(nullptr);
    m_dpiX = gdi::GetDeviceCaps(pdcScreen, gdi::kLogPixelsX);
    m_dpiY = gdi::GetDeviceCaps(pdcScreen, gdi::kLogPixelsY);
    gdi::ReleaseDC(nullptr, pdcScreen);

    const char *const apszFont[2] = {"Launcher_Font", "Launcher_Font_Version"};
    for (int i = 0; i < 2; ++i)
        if (m_ploader && m_ploader->HasGameResource(apszFont[i]))
            m_aFontResource[i] = m_ploader->LoadFont(apszFont[i]);

    // No font smoothing headless: plain quality.
    const std::u16string defaultFace = MultiByteToWide(kszDefaultFace, -1);
    const SQvLauncherFont &button = m_fonts[0];
    const SQvLauncherFont &small = m_fonts[1];
    m_buttonFont = gdi::CreateFont(
        -MulDiv(button.pointSize ? button.pointSize : kDefaultButtonPoints, m_dpiY, kPointsPerInch),
        gdi::kFwBold, kQualityNonAntialiased, button.faceName.empty() ? defaultFace : button.faceName);
    m_smallFont = gdi::CreateFont(
        -MulDiv(small.pointSize ? small.pointSize : kDefaultSmallPoints, m_dpiY, kPointsPerInch), 0,
        kQualityNonAntialiased, small.faceName.empty() ? defaultFace : small.faceName);

    if (m_background)
        gdi::DeleteObject(m_background);
    m_background = m_ploader ? m_ploader->LoadBitmap("Launcher_Bitmap_Background") : nullptr;
    gdi::SBitmapHeader header{};
    if (!m_background || !gdi::GetObject(m_background, &header)) {
        LogChannel(kszChannel,
                   "Could not load background image, ensure file is A0R8G8B8 without color space info.");
        return false;
    }
    m_cxBackground = header.width;
    m_cyBackground = header.height;
    if (!CreateLauncherWindow(header.width * m_dpiX / kDpiBase, header.height * m_dpiY / kDpiBase)) {
        LogChannel(kszChannel, "Failed to open window.");
        return false;
    }
    m_pdcWindow = gdi::GetDC(m_hwnd);
    m_pdcMemory = gdi::CreateCompatibleDC(m_pdcWindow);
    m_backBuffer = gdi::CreateCompatibleBitmap(m_pdcWindow, m_width, m_height);
    Invalidate();
    BindPadActions();
    return true;
}

bool QvLauncherImpl::CreateLauncherWindow(int32_t width, int32_t height)
{
    // Icons and the cursor of the class come through the resource loader; the window system
    // takes loaded images as its handles.
    const SQvClassIcons icons = LoadClassIcons(m_ploader, "Launcher_Icon");
    gdi::SObject *pcursor = m_ploader ? m_ploader->LoadCursor("Launcher_Cursor_Arrow") : nullptr;
    const wnd::SWndClass wc{0,
                            &LauncherWndProc,
                            reinterpret_cast<wnd::HCursor>(pcursor),
                            kszWindowClass,
                            reinterpret_cast<wnd::HIcon>(icons.pLarge),
                            reinterpret_cast<wnd::HIcon>(icons.pSmall)};
    if (!wnd::RegisterClass(wc)) {
        const uint32_t error = wnd::GetLastError();
        LogChannel(kszChannel, "Failed to register launcher window class. (error: \"%s\" code: 0x%08x)",
                   wnd::ErrorText(error).c_str(), error);
        return false;
    }
    wnd::SRect rc{(wnd::GetSystemMetrics(wnd::kSmCxScreen) - width) / 2,
                  (wnd::GetSystemMetrics(wnd::kSmCyScreen) - height) / 2, 0, 0};
    rc.right = rc.left + width;
    rc.bottom = rc.top + height;
    wnd::AdjustWindowRect(&rc, kWsPopupWindow, false);
    IQvApp *papp = GetApp();
    const std::string title =
        papp && papp->PszProductName() ? WideToMultiByte(papp->PszProductName(), -1, kcpUtf8) : std::string();
    s_plauncherOpen = this;
    m_hwnd = wnd::CreateWindowEx(kWsExComposited, kszWindowClass, title.c_str(), kWsPopupWindow, rc.left,
                                 rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr);
    if (!m_hwnd) {
        const uint32_t error = wnd::GetLastError();
        LogChannel("GameWindow", "Failed to create launcher window. (error: \"%s\" code: 0x%08x)",
                   wnd::ErrorText(error).c_str(), error);
        return false;
    }
    if (IQvInput *pinput = GetInput())
        pinput->FInit(m_hwnd);
    m_width = width;
    m_height = height;
    wnd::ShowWindow(m_hwnd, kSwShowNormal);
    wnd::SetForegroundWindow(m_hwnd);
    wnd::SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize);
    return true;
}

void QvLauncherImpl::BindPadActions()
{
    static constexpr SPadAction kaPad[] = {
        {"SteamInput_PadUp", 400, &QvLauncherImpl::OnLauncherPadUp},
        {"SteamInput_PadDown", 401, &QvLauncherImpl::OnLauncherPadDown},
        {"SteamInput_PadLeft", 402, &QvLauncherImpl::OnLauncherPadLeft},
        {"SteamInput_PadRight", 403, &QvLauncherImpl::OnLauncherPadRight},
        {"SteamInput_L1", 408, &QvLauncherImpl::OnLauncherPadL1},
        {"SteamInput_R1", 409, &QvLauncherImpl::OnLauncherPadR1},
        {"SteamInput_X", 410, &QvLauncherImpl::OnLauncherPadX},
        {"SteamInput_Circle", 411, &QvLauncherImpl::OnLauncherPadCircle},
    };
    IQvActions *pactions = GetActions();
    for (const SPadAction &pad : kaPad) {
        SQvLauncherPadBinding &binding = m_padBindings[pad.code - kPadCodeBase];
        binding.paction = pactions
                              ? pactions->RegisterAction(pad.pszName, 0, false, false, pad.code, kUnbound, 0)
                              : nullptr;
        binding.pfn = pad.pfn;
    }
    m_lastTimerTick = TickCount64();
    wnd::SetTimer(m_hwnd, kTimerId, kTimerMs);
    dlg::SetMessagePump(&PumpLauncherMessages);
}

void QvLauncherImpl::OnTimer()
{
    Input::ActivateSteamActionSet(kszSetMenus);
    const uint64_t now = TickCount64();
    const float dt = float(now - m_lastTimerTick) * 0.001f;
    m_lastTimerTick = now;
    if (IQvInput *pinput = GetInput())
        pinput->Update(dt, true);
    for (const SQvLauncherPadBinding &binding : m_padBindings) {
        if (binding.paction && binding.pfn && binding.paction->flags[kActionPressed]) {
            (this->*binding.pfn)(m_optionsOpen);
            return;
        }
    }
}

void QvLauncherImpl::Close()
{
    dlg::SetMessagePump(nullptr);
    if (m_backBuffer)
        gdi::DeleteObject(m_backBuffer);
    if (m_pdcMemory)
        gdi::DeleteDC(m_pdcMemory);
    if (m_pdcWindow)
        gdi::ReleaseDC(m_hwnd, m_pdcWindow);
    m_backBuffer = nullptr;
    m_pdcMemory = m_pdcWindow = nullptr;
    if (m_hwnd)
        wnd::DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    s_plauncherOpen = nullptr;
    wnd::UnregisterClass(kszWindowClass);
    for (gdi::SObject **ppfont : {&m_buttonFont, &m_smallFont}) {
        if (*ppfont)
            gdi::DeleteObject(*ppfont);
        *ppfont = nullptr;
    }
    for (gdi::SFontResource *&pres : m_aFontResource) {
        if (pres)
            gdi::RemoveFontMemResource(pres);
        pres = nullptr;
    }
    for (SQvLauncherPadBinding &binding : m_padBindings)
        binding = SQvLauncherPadBinding{};
    if (IQvActions *pactions = GetActions())
        pactions->Clear();
}

void QvLauncherImpl::SetFontFace(int32_t font, const char16_t *pwszFace)
{
    if (font >= 0 && font < kcLauncherFont)
        m_fonts[font].faceName = pwszFace ? pwszFace : u"";
}

void QvLauncherImpl::SetFontStyle(int32_t font, int32_t pointSize, int32_t shadowX, int32_t shadowY)
{
    if (font < 0 || font >= kcLauncherFont)
        return;
    m_fonts[font].pointSize = pointSize;
    m_fonts[font].shadowX = shadowX;
    m_fonts[font].shadowY = shadowY;
}

void QvLauncherImpl::AddButton(int32_t id, const char16_t *pwszText)
{
    if (m_itemCount >= uint32_t(kcLauncherItem))
        return;
    SQvLauncherItem &item = m_items[m_itemCount++];
    item = SQvLauncherItem{};
    item.id = id;
    item.text = pwszText ? pwszText : u"";
}

void QvLauncherImpl::AddSpacer(int32_t height)
{
    if (m_itemCount >= uint32_t(kcLauncherItem))
        return;
    SQvLauncherItem &item = m_items[m_itemCount++];
    item = SQvLauncherItem{};
    item.isSpacer = 1;
    item.rect[3] = height;
}

bool QvLauncherImpl::OpenDocument(const char16_t *)
{
    // This host has no shell to hand documents to.
    LogChannel(kszChannel, "No document viewer on this host.");
    return false;
}

bool QvLauncherImpl::ShowOptions()
{
    m_optionsOpen = true;
    bool fResult = false;
    IQvConfigDialog *pdialog = GetConfigDialog();
    if (pdialog && m_pconfig && pdialog->Show(m_pconfig, m_hwnd)) {
        IQvSettings *psettings = GetSettings();
        fResult = psettings && psettings->WriteDisplayRecord(*m_pconfig, false);
    }
    m_optionsOpen = false;
    return fResult;
}

void QvLauncherImpl::GetTextOrigin(int32_t *px, int32_t *py)
{
    if (px)
        *px = m_textOriginX;
    if (py)
        *py = m_textOriginY;
}

void QvLauncherImpl::SetTextOrigin(int32_t x, int32_t y)
{
    m_textOriginX = x;
    m_textOriginY = y;
}

void QvLauncherImpl::SendKey(uint32_t vk, bool fOptionsOpen)
{
    if (fOptionsOpen) {
        dlg::SDialog *hdlg = dlg::ActiveDialog();
        if (hdlg && dlg::GetResource(hdlg) == kidConfigDialog)
            dlg::PressKey(hdlg, vk, false);
        return;
    }
    if (m_hwnd && wnd::GetForegroundWindow() == m_hwnd) {
        wnd::PostMessage(m_hwnd, wnd::kWmKeyDown, vk, 0);
        wnd::PostMessage(m_hwnd, wnd::kWmKeyUp, vk, 0);
    }
}

void QvLauncherImpl::SendKeyChord(uint32_t vk, bool fOptionsOpen)
{
    if (fOptionsOpen) {
        dlg::SDialog *hdlg = dlg::ActiveDialog();
        if (hdlg && dlg::GetResource(hdlg) == kidConfigDialog)
            dlg::PressKey(hdlg, vk, true);
        return;
    }
    if (m_hwnd && wnd::GetForegroundWindow() == m_hwnd) {
        wnd::PostMessage(m_hwnd, wnd::kWmKeyDown, wnd::kVkShift, 0);
        wnd::PostMessage(m_hwnd, wnd::kWmKeyDown, vk, 0);
        wnd::PostMessage(m_hwnd, wnd::kWmKeyUp, vk, 0);
        wnd::PostMessage(m_hwnd, wnd::kWmKeyUp, wnd::kVkShift, 0);
    }
}

void QvLauncherImpl::CycleOptionsTab(int32_t step)
{
    dlg::SDialog *hdlg = dlg::ActiveDialog();
    if (hdlg && dlg::GetResource(hdlg) == kidConfigDialog)
        dlg::SendMessage(hdlg, kWmLauncherCycleTab, uintptr_t(intptr_t(step)), 0);
}

void QvLauncherImpl::OnLauncherPadUp(bool fOptionsOpen)
{
    if (fOptionsOpen)
        SendKeyChord(wnd::kVkTab, true);
    else
        SendKey(wnd::kVkUp, false);
}

void QvLauncherImpl::OnLauncherPadDown(bool fOptionsOpen)
{
    SendKey(fOptionsOpen ? wnd::kVkTab : wnd::kVkDown, fOptionsOpen);
}

void QvLauncherImpl::OnLauncherPadLeft(bool fOptionsOpen)
{
    if (fOptionsOpen)
        SendKey(wnd::kVkLeft, true);
    else
        SendKeyChord(wnd::kVkTab, false);
}

void QvLauncherImpl::OnLauncherPadRight(bool fOptionsOpen)
{
    SendKey(fOptionsOpen ? wnd::kVkRight : wnd::kVkTab, fOptionsOpen);
}

void QvLauncherImpl::OnLauncherPadL1(bool fOptionsOpen)
{
    if (fOptionsOpen)
        CycleOptionsTab(-1);
    else
        SendKeyChord(wnd::kVkTab, false);
}

void QvLauncherImpl::OnLauncherPadR1(bool fOptionsOpen)
{
    if (fOptionsOpen)
        CycleOptionsTab(+1);
    else
        SendKey(wnd::kVkTab, false);
}

void QvLauncherImpl::OnLauncherPadX(bool fOptionsOpen)
{
    SendKey(wnd::kVkReturn, fOptionsOpen);
}

void QvLauncherImpl::OnLauncherPadCircle(bool fOptionsOpen)
{
    SendKey(wnd::kVkEscape, fOptionsOpen);
}

intptr_t QvLauncherImpl::LauncherWndProc(wnd::SWnd *hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    QvLauncherImpl *pself = s_plauncherOpen;
    if (!pself)
        return wnd::DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case wnd::kWmPaint:
    case wnd::kWmPrintClient: {
        gdi::SDc *pdc = gdi::GetDC(hwnd);
        pself->Paint(pdc);
        gdi::ReleaseDC(hwnd, pdc);
        return wnd::DefWindowProc(hwnd, message, wParam, lParam);
    }
    case wnd::kWmKeyDown:
        if (wParam == wnd::kVkTab || wParam == wnd::kVkLeft || wParam == wnd::kVkRight ||
            wParam == wnd::kVkUp || wParam == wnd::kVkDown || wParam == wnd::kVkReturn ||
            wParam == wnd::kVkEscape) {
            pself->OnKeyDown(uint32_t(wParam));
            return 0;
        }
        return wnd::DefWindowProc(hwnd, message, wParam, lParam);
    case wnd::kWmMouseMove:
        pself->HitTest(int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF));
        return 0;
    case wnd::kWmLButtonUp:
        if (pself->HitTest(int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)))
            pself->Activate();
        return 0;
    case wnd::kWmTimer:
        pself->OnTimer();
        return 0;
    case wnd::kWmClose:
        pself->m_state = kLauncherStateQuit;
        return 0;
    case wnd::kWmDestroy:
        wnd::KillTimer(hwnd, kTimerId);
        return 0;
    default:
        return wnd::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

IQvLauncher *NewLauncher(IQvResourceLoader *ploader)
{
    return new QvLauncherImpl(ploader);
}

} // namespace qv
