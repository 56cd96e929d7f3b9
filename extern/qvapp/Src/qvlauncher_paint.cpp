#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvlauncher_impl.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/gdi/gdi.h"
#include "extern/standin/window/window.h"

#include <algorithm>

namespace qv {
namespace {

constexpr int32_t kDpiBase = 96;
constexpr uint32_t kHighlight = 0x0056'88A2; // RGB(162, 136, 86)
constexpr uint32_t kBlack = 0;
constexpr int32_t kMarginRight = 10; // 96-DPI units from the picture's right edge
constexpr int32_t kCheckboxFromBottom = 32;
constexpr int32_t kLabelGap = 10;
constexpr int32_t kVersionTop = 420;
constexpr int32_t kItemGap = 3;
constexpr int kEnabledTextFlags = 1;
constexpr uint32_t kMeasure = gdi::kDtCalcRect | gdi::kDtNoClip | gdi::kDtSingleLine;

gdi::SRect Measure(gdi::SDc *pdc, const std::u16string &text, int32_t x, int32_t y)
{
    gdi::SRect rc{x, y, x, y};
    gdi::DrawText(pdc, text, &rc, kMeasure);
    return rc;
}

bool FContains(const int32_t *prc, int32_t x, int32_t y)
{
    return x >= prc[0] && y >= prc[1] && x < prc[2] && y < prc[3];
}

} // namespace

void QvLauncherImpl::Invalidate()
{
    if (m_hwnd)
        wnd::InvalidateRect(m_hwnd, nullptr, false);
}

void QvLauncherImpl::OnKeyDown(uint32_t vk)
{
    const int32_t checkbox = int32_t(m_itemCount);
    switch (vk) {
    case wnd::kVkTab:
    case wnd::kVkLeft:
    case wnd::kVkRight:
        // Between the list and the check box; an empty list keeps the check box.
        m_selection = m_selection == checkbox && m_itemCount > 0 ? 0 : checkbox;
        Invalidate();
        break;
    case wnd::kVkUp:
        MoveSelection(-1);
        break;
    case wnd::kVkDown:
        MoveSelection(+1);
        break;
    case wnd::kVkReturn:
        Activate();
        break;
    case wnd::kVkEscape:
        m_state = kLauncherStateQuit;
        break;
    default:
        break;
    }
}

void QvLauncherImpl::MoveSelection(int32_t step)
{
    // The cycle: item 0 .. item count - 1, then the check box; spacers are skipped.
    const int32_t cEntry = int32_t(m_itemCount) + 1;
    int32_t selection = m_selection;
    for (int32_t i = 0; i < cEntry; ++i) {
        selection = (selection + step + cEntry) % cEntry;
        if (selection == int32_t(m_itemCount) || !m_items[selection].isSpacer)
            break;
    }
    m_selection = selection;
    Invalidate();
}

void QvLauncherImpl::Activate()
{
    if (m_selection >= 0 && m_selection < int32_t(m_itemCount)) {
        if (!m_items[m_selection].isSpacer)
            m_pgame->OnLauncherChoice(m_items[m_selection].id, this);
        return;
    }
    if (m_pfLauncherEnabled)
        *m_pfLauncherEnabled = !*m_pfLauncherEnabled;
    Invalidate();
}

bool QvLauncherImpl::HitTest(int32_t x, int32_t y)
{
    int32_t hit = -1;
    for (uint32_t i = 0; i < m_itemCount && hit < 0; ++i)
        if (FContains(m_items[i].rect, x, y))
            hit = int32_t(i);
    if (hit < 0 && FContains(m_checkboxRect, x, y))
        hit = int32_t(m_itemCount);
    if (hit < 0)
        return false;
    if (hit != m_selection) {
        m_selection = hit;
        Invalidate();
    }
    return true;
}

void QvLauncherImpl::Paint(gdi::SDc *pdcTarget)
{
    if (!m_pdcMemory || !m_background)
        return;
    gdi::SelectObject(m_pdcMemory, m_backBuffer);
    gdi::SDc *pdcPicture = gdi::CreateCompatibleDC(m_pdcMemory);
    gdi::SelectObject(pdcPicture, m_background);
    if (m_width == m_cxBackground && m_height == m_cyBackground) {
        gdi::BitBlt(m_pdcMemory, 0, 0, m_width, m_height, pdcPicture, 0, 0);
    } else {
        gdi::SetStretchBltMode(m_pdcMemory, gdi::kHalftone);
        gdi::StretchBlt(m_pdcMemory, 0, 0, m_width, m_height, pdcPicture, 0, 0, m_cxBackground,
                        m_cyBackground);
    }
    gdi::DeleteDC(pdcPicture);

    DrawItems();

    // The check box and its label, right-aligned near the bottom of the picture.
    gdi::SelectObject(m_pdcMemory, m_smallFont);
    const std::u16string label = LocalizedTextW("launcher_enabled", kEnabledTextFlags);
    const gdi::SRect rcLabel = Measure(m_pdcMemory, label, 0, 0);
    const int32_t cxLabel = rcLabel.right - rcLabel.left;
    const int32_t s = rcLabel.bottom - rcLabel.top;
    const int32_t right =
        (m_cxBackground - kMarginRight) * m_dpiX / kDpiBase - cxLabel - kLabelGap * m_dpiX / kDpiBase;
    const int32_t top = (m_cyBackground - kCheckboxFromBottom) * m_dpiY / kDpiBase - s;
    const int32_t xLabel = right + kLabelGap * m_dpiX / kDpiBase;
    gdi::SetTextColor(m_pdcMemory, m_selection == int32_t(m_itemCount) ? kHighlight : kBlack);
    gdi::SRect rcText{xLabel, top, xLabel + cxLabel, top + s};
    gdi::DrawText(m_pdcMemory, label, &rcText, gdi::kDtSingleLine);
    m_checkboxRect[0] = right - s;
    m_checkboxRect[1] = top;
    m_checkboxRect[2] = rcText.right;
    m_checkboxRect[3] = top + s;

    // The version text, right-aligned.
    IQvApp *papp = GetApp();
    const char *pszVersion = papp ? papp->PszVersionText() : nullptr;
    if (pszVersion && *pszVersion) {
        const std::u16string version = MultiByteToWide(pszVersion, -1);
        const gdi::SRect rcMeasure = Measure(m_pdcMemory, version, 0, 0);
        const int32_t xRight = (m_cxBackground - kMarginRight) * m_dpiX / kDpiBase;
        const int32_t y = kVersionTop * m_dpiY / kDpiBase;
        gdi::SRect rc{xRight - (rcMeasure.right - rcMeasure.left), y, xRight,
                      y + rcMeasure.bottom - rcMeasure.top};
        gdi::SetTextColor(m_pdcMemory, kBlack);
        gdi::DrawText(m_pdcMemory, version, &rc, gdi::kDtSingleLine);
    }
    gdi::BitBlt(pdcTarget, 0, 0, m_width, m_height, m_pdcMemory, 0, 0);
}

void QvLauncherImpl::DrawItems()
{
    gdi::SelectObject(m_pdcMemory, m_buttonFont);
    const int32_t x = m_dpiX * m_textOriginX / kDpiBase;
    const int32_t gap = kItemGap * m_dpiY / kDpiBase;
    const gdi::SRect rcA = Measure(m_pdcMemory, u"A", 0, 0);
    const int32_t cyButton = rcA.bottom - rcA.top;
    int32_t y = m_dpiY * m_textOriginY / kDpiBase;
    if (m_textOriginY < 0) {
        int32_t total = 0;
        for (uint32_t i = 0; i < m_itemCount; ++i)
            total += m_items[i].isSpacer ? m_items[i].rect[3] : cyButton;
        if (m_itemCount >= 2)
            total += gap * int32_t(m_itemCount - 1);
        y += m_height - total;
    }
    const SQvLauncherFont &font = m_fonts[0];
    for (uint32_t i = 0; i < m_itemCount; ++i) {
        SQvLauncherItem &item = m_items[i];
        if (item.isSpacer) {
            y += item.rect[3] + gap;
            continue;
        }
        if (font.shadowX || font.shadowY) {
            gdi::SRect rcShadow = Measure(m_pdcMemory, item.text, x + font.shadowX * m_dpiX / kDpiBase,
                                          y + font.shadowY * m_dpiX / kDpiBase);
            gdi::SetTextColor(m_pdcMemory, kBlack);
            gdi::DrawText(m_pdcMemory, item.text, &rcShadow, gdi::kDtSingleLine);
        }
        gdi::SRect rc = Measure(m_pdcMemory, item.text, x, y);
        gdi::SetTextColor(m_pdcMemory, m_selection == int32_t(i) ? kHighlight : kBlack);
        gdi::DrawText(m_pdcMemory, item.text, &rc, gdi::kDtSingleLine);
        item.rect[0] = rc.left;
        item.rect[1] = rc.top;
        item.rect[2] = rc.right;
        item.rect[3] = rc.bottom;
        y += rc.bottom - rc.top + gap;
    }
}

} // namespace qv
