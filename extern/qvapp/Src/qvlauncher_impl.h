#pragma once

#include "extern/qvapp/Src/qvlauncher.h"

#include <cstdint>
#include <string>

namespace gdi {
struct SObject;
struct SDc;
struct SFontResource;
} // namespace gdi

// The launcher's object, private to its files. Main thread only.
namespace qv {

class QvAction;

struct SQvLauncherItem
{
    int32_t id = 0;
    std::u16string text;
    int32_t rect[4] = {}; // hit rectangle: left, top, right, bottom
    uint8_t isSpacer = 0;
};

struct SQvLauncherFont
{
    std::u16string faceName; // empty: "MS Shell Dlg"
    int32_t pointSize = 0;   // 0: the default
    int32_t shadowX = 0;     // 96-DPI units
    int32_t shadowY = 0;
};

class QvLauncherImpl;
using PfnLauncherPad = void (QvLauncherImpl::*)(bool fOptionsOpen);

struct SQvLauncherPadBinding
{
    QvAction *paction = nullptr;
    PfnLauncherPad pfn = nullptr;
};

class QvLauncherImpl final : public IQvLauncher
{
public:
    explicit QvLauncherImpl(IQvResourceLoader *ploader);
    ~QvLauncherImpl() override;

    void SetGameInterface(IQvLauncherGame *pgame) override { m_pgame = pgame; }
    wnd::SWnd *PWindowHandle() override { return m_hwnd; }
    int32_t RunLauncher(SQvGraphicsConfig *pconfig, uint8_t *pfLauncherEnabled) override;
    void SetFontFace(int32_t font, const char16_t *pwszFace) override;
    void SetFontStyle(int32_t font, int32_t pointSize, int32_t shadowX, int32_t shadowY) override;
    void AddButton(int32_t id, const char16_t *pwszText) override;
    void AddSpacer(int32_t height) override;
    bool OpenDocument(const char16_t *pwszPath) override;
    bool ShowOptions() override;
    void SetState(int32_t state) override { m_state = state; }
    void GetTextOrigin(int32_t *px, int32_t *py) override;
    void SetTextOrigin(int32_t x, int32_t y) override;

    // For tests: the selection (itemCount means the check box) and the item list.
    int32_t Selection() const { return m_selection; }
    uint32_t ItemCount() const { return m_itemCount; }
    const SQvLauncherItem &Item(uint32_t i) const { return m_items[i]; }
    const int32_t *CheckboxRect() const { return m_checkboxRect; }

    static intptr_t LauncherWndProc(wnd::SWnd *hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    bool Open();
    void Close();
    bool CreateLauncherWindow(int32_t width, int32_t height);
    void BindPadActions();
    void OnTimer();
    void OnKeyDown(uint32_t vk);
    void MoveSelection(int32_t step);
    void Activate();
    bool HitTest(int32_t x, int32_t y);
    void Paint(gdi::SDc *pdcTarget);
    void DrawItems();
    void Invalidate();

    // Pad callbacks: keys for the launcher while the options are closed, for the options dialog
    // while it is open.
    void OnLauncherPadUp(bool fOptionsOpen);
    void OnLauncherPadDown(bool fOptionsOpen);
    void OnLauncherPadLeft(bool fOptionsOpen);
    void OnLauncherPadRight(bool fOptionsOpen);
    void OnLauncherPadL1(bool fOptionsOpen);
    void OnLauncherPadR1(bool fOptionsOpen);
    void OnLauncherPadX(bool fOptionsOpen);
    void OnLauncherPadCircle(bool fOptionsOpen);
    // Only to this launcher's own windows, and only while they are in front.
    void SendKey(uint32_t vk, bool fOptionsOpen);
    void SendKeyChord(uint32_t vk, bool fOptionsOpen); // with Shift
    void CycleOptionsTab(int32_t step);

    IQvResourceLoader *m_ploader;
    int32_t m_state = kLauncherStateIdle;
    IQvLauncherGame *m_pgame = nullptr;
    SQvGraphicsConfig *m_pconfig = nullptr;
    uint8_t *m_pfLauncherEnabled = nullptr;
    int32_t m_textOriginX = 32;
    int32_t m_textOriginY = -32;
    int32_t m_checkboxRect[4] = {};
    wnd::SWnd *m_hwnd = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    gdi::SDc *m_pdcWindow = nullptr;
    gdi::SDc *m_pdcMemory = nullptr;
    gdi::SObject *m_backBuffer = nullptr;
    gdi::SObject *m_buttonFont = nullptr;
    gdi::SObject *m_background = nullptr;
    int32_t m_cxBackground = 0;
    int32_t m_cyBackground = 0;
    gdi::SObject *m_smallFont = nullptr;
    gdi::SFontResource *m_aFontResource[2] = {};
    SQvLauncherFont m_fonts[kcLauncherFont];
    SQvLauncherItem m_items[kcLauncherItem];
    uint32_t m_itemCount = 0;
    int32_t m_selection = 0;
    SQvLauncherPadBinding m_padBindings[kcLauncherItem];
    bool m_optionsOpen = false;
    uint64_t m_lastTimerTick = 0;
    int32_t m_dpiX = 96;
    int32_t m_dpiY = 96;
};

} // namespace qv
