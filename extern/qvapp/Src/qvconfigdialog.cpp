#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvbenchmark.h"
#include "extern/qvapp/Src/qvconfigdialog_impl.h"
#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvresourceloader.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/standin/dialog/dialog.h"
#include "extern/standin/gdi/gdi.h"
#include "extern/standin/msgbox/msgbox.h"

#include <initializer_list>

namespace qv {
namespace {

constexpr char kszProp[] = "QvConfigDialogImpl";
constexpr int kTextFlags = 0;
constexpr int kWarningTextFlags = 1;
constexpr int32_t kPageDisplay = 0;
constexpr int32_t kPageGraphics = 1;
constexpr int32_t kcyBelowButtons = 10; // 96-DPI pixels under OK and Cancel
constexpr int32_t kDpiBase = 96;
constexpr int32_t kKeyMonitor = 2001;
constexpr int32_t kKeyPreset = 3001;
constexpr int32_t kKeyRefreshRate = 2007;
constexpr int32_t kKeyDrs = 2030;
constexpr int32_t kKeyAmbientOcclusion = 3021;
constexpr uint32_t kAoHbaoPlus = 3;
constexpr uint32_t kAoStereoFallback = 2;
constexpr uint32_t kTextureVeryHigh = 3;

using Hook = IQvConfigDialogOption::Hook;

Hook RefreshHook(std::initializer_list<int32_t> keys)
{
    const std::vector<int32_t> list(keys);
    return [list](QvConfigDialogImpl *pdialog) {
        for (int32_t key : list)
            pdialog->RefreshOption(key);
    };
}

// What a change of an option refreshes; the table has no cycles.
Hook OnChangeHookOf(int32_t key)
{
    switch (key) {
    case 2001:
        return RefreshHook({2005, 2007, 2017});
    case 2003:
        return RefreshHook({2005, 2007});
    case 2005:
        return RefreshHook({2007, 2024, 2030});
    case 2007:
        return RefreshHook({2030});
    case 2024:
        return RefreshHook({2044});
    case 2026:
        return RefreshHook({2024, 2028, 2044});
    case 2030:
        return RefreshHook({2028});
    case 2044:
        return RefreshHook({2009, 2042, 2030});
    case 3003:
    case 3005:
    case 3007:
    case 3009:
    case 3011:
    case 3017:
    case 3019:
    case 3023:
    case 3025:
    case 3027:
    case 3029:
    case 3031:
    case 3032:
    case 3034:
    case 3036:
        return RefreshHook({kKeyPreset});
    case kKeyAmbientOcclusion:
        return [](QvConfigDialogImpl *pdialog) {
            // Stereo rendering has no HBAO+.
            SQvGraphicsConfig *pconfig = pdialog->PConfig();
            if (pconfig && pconfig->StereoMode != 0 && pconfig->AmbientOcclusionQuality == kAoHbaoPlus)
                pconfig->AmbientOcclusionQuality = kAoStereoFallback;
            pdialog->RefreshOption(kKeyPreset);
        };
    default:
        return nullptr;
    }
}

int32_t LowWord(uintptr_t w)
{
    return int32_t(w & 0xFFFF);
}
int32_t HighWord(uintptr_t w)
{
    return int32_t((w >> 16) & 0xFFFF);
}

} // namespace

QvConfigDialogImpl::QvConfigDialogImpl(IQvResourceLoader *ploader) : m_ploader(ploader)
{
    RegisterConfigDialogTemplate();
}

bool QvConfigDialogImpl::Show(SQvGraphicsConfig *pconfig, void *pvParent)
{
    if (IQvBenchmark *pbenchmark = GetBenchmark(); pbenchmark && pbenchmark->FSkipConfigDialog())
        return true;
    if (!pconfig)
        return false;
    SQvGraphicsConfig working = *pconfig;
    m_pconfig = &working;
    m_pvParent = pvParent;
    m_options.clear();
    AddOptions(g_displayOptionDefs, kPageDisplay);
    AddOptions(g_graphicsOptionDefs, kPageGraphics);
    m_headerBitmap = m_ploader ? m_ploader->LoadBitmap("Config_Bitmap_Header") : nullptr;
    const intptr_t result =
        dlg::DialogBoxParam(kidConfigDialog, pvParent, &ConfigDialogProc, reinterpret_cast<intptr_t>(this));
    if (m_headerBitmap)
        gdi::DeleteObject(m_headerBitmap);
    m_headerBitmap = nullptr;
    m_pconfig = nullptr;
    m_hdlg = nullptr;
    if (result == 0 || result == -1)
        return false;
    *pconfig = working;
    return true;
}

void QvConfigDialogImpl::AddOptions(const QvPcOptionMap &map, int32_t page)
{
    for (const auto &[key, def] : map) {
        Hook afterList = key == kKeyRefreshRate ? RefreshHook({kKeyDrs}) : nullptr;
        if (auto poption =
                NewConfigDialogOption(this, key, def, page, OnChangeHookOf(key), std::move(afterList)))
            m_options.push_back(std::move(poption));
    }
}

void QvConfigDialogImpl::RefreshAfterPresetChange()
{
    if (!m_pconfig)
        return;
    IQvSettings *psettings = GetSettings();
    const IQvTextureArchiveQuery *pquery = psettings ? psettings->PTextureArchiveQuery() : nullptr;
    if (pquery && m_pconfig->TextureQuality == kTextureVeryHigh && !pquery->FIsInstalled()) {
        const std::u16string text =
            LocalizedTextW("PCWarning_InappropriateTextureQualitySetting", kWarningTextFlags);
        if (!text.empty() && text[0] != u'?') {
            IQvApp *papp = GetApp();
            msgbox::Show(papp ? papp->PWindowHandle() : nullptr, text.c_str(),
                         papp ? papp->PszProductName() : u"", msgbox::kIconWarning);
        }
    }
    RefreshAll();
}

void QvConfigDialogImpl::RefreshOption(int32_t id)
{
    if (IQvConfigDialogOption *poption = POwner(id)) {
        poption->Refresh();
        poption->Update();
    }
}

void QvConfigDialogImpl::RefreshAll()
{
    for (const auto &poption : m_options)
        poption->Refresh();
    for (const auto &poption : m_options)
        poption->Update();
    for (const auto &poption : m_options)
        poption->EnableControls();
}

void QvConfigDialogImpl::ShowPage(int32_t page)
{
    for (const auto &poption : m_options)
        poption->ShowForPage(page);
}

IQvConfigDialogOption *QvConfigDialogImpl::POwner(int32_t id) const
{
    for (const auto &poption : m_options)
        if (poption->OwnsControl(id))
            return poption.get();
    return nullptr;
}

void QvConfigDialogImpl::CommonTail(IQvConfigDialogOption *poption)
{
    poption->Update();
    for (const auto &pother : m_options)
        pother->EnableControls();
}

void QvConfigDialogImpl::Reset()
{
    SQvGraphicsConfig defaults;
    ApplyPlatformDisplayDefaults(&defaults);
    *m_pconfig = defaults;
    IQvApp *papp = GetApp();
    if (IQvGameCallbacks *pengine = papp ? papp->PEngineCallbacks() : nullptr)
        pengine->FillFirstRunConfig(m_pconfig);
    ValidateGraphicsConfig(m_pconfig, *m_pconfig);
    RefreshAll();
}

void QvConfigDialogImpl::InitConfigDialog(dlg::SDialog *hdlg)
{
    m_hdlg = hdlg;
    dlg::SetProp(hdlg, kszProp, this);
    dlg::SetCaption(hdlg, LocalizedTextW("Launcher_Options_Title", kTextFlags));
    dlg::SetItemText(hdlg, dlg::kIdOk, LocalizedTextW("Launcher_Options_Ok", kTextFlags));
    dlg::SetItemText(hdlg, dlg::kIdCancel, LocalizedTextW("Launcher_Options_Cancel", kTextFlags));
    dlg::SetItemText(hdlg, kidConfigReset, LocalizedTextW("Launcher_Options_Reset", kTextFlags));
    dlg::ResetList(hdlg, kidConfigTabs);
    dlg::AddListText(hdlg, kidConfigTabs, LocalizedTextW("SettingsCategory_Display", kTextFlags));
    dlg::AddListText(hdlg, kidConfigTabs, LocalizedTextW("SettingsCategory_Graphics", kTextFlags));
    dlg::SetSelection(hdlg, kidConfigTabs, kPageDisplay);

    // The graphics page is laid out lower in the template: it moves up onto the display rows.
    int32_t yDisplay = 0;
    int32_t yGraphics = 0;
    if (dlg::GetItemTop(hdlg, kKeyMonitor, &yDisplay) && dlg::GetItemTop(hdlg, kKeyPreset, &yGraphics))
        for (const auto &poption : m_options)
            poption->MoveBy(yDisplay - yGraphics);

    gdi::SDc *pdcScreen = gdi::GetDC(nullptr);
    const int32_t dpiY = gdi::GetDeviceCaps(pdcScreen, gdi::kLogPixelsY);
    gdi::ReleaseDC(nullptr, pdcScreen);
    int32_t cx = 0;
    int32_t yCancel = 0;
    int32_t cyCancel = 0;
    dlg::GetSize(hdlg, &cx, nullptr);
    if (dlg::GetItemTop(hdlg, dlg::kIdCancel, &yCancel) &&
        dlg::GetItemSize(hdlg, dlg::kIdCancel, nullptr, &cyCancel))
        dlg::SetSize(hdlg, cx, yCancel + cyCancel + kcyBelowButtons * dpiY / kDpiBase);

    dlg::SetItemImage(hdlg, kidConfigHeader, m_headerBitmap);
    int32_t cxHeader = 0;
    int32_t cyHeader = 0;
    dlg::GetItemSize(hdlg, kidConfigHeader, &cxHeader, &cyHeader);
    const float scale = cxHeader > 0 ? float(cx) / float(cxHeader) : 1.0f;
    dlg::SetItemSize(hdlg, kidConfigHeader, cx, int32_t(float(cyHeader) * scale));

    ShowPage(kPageDisplay);
    ValidateGraphicsConfig(m_pconfig, *m_pconfig);
    RefreshAll();
}

intptr_t QvConfigDialogImpl::ConfigDialogProc(dlg::SDialog *hdlg, uint32_t message, uintptr_t wParam,
                                              intptr_t lParam)
{
    auto *pself = message == dlg::kWmInitDialog
                      ? reinterpret_cast<QvConfigDialogImpl *>(lParam)
                      : static_cast<QvConfigDialogImpl *>(dlg::GetProp(hdlg, kszProp));
    if (!pself)
        return 0;
    switch (message) {
    case dlg::kWmInitDialog:
        pself->InitConfigDialog(hdlg);
        return 1;
    case dlg::kWmNotify:
        if (int32_t(wParam) == kidConfigTabs && lParam == dlg::kTcnSelChange)
            pself->ShowPage(dlg::GetSelection(hdlg, kidConfigTabs));
        return 1;
    case dlg::kWmCommand: {
        const int32_t id = LowWord(wParam);
        if (uint32_t(HighWord(wParam)) == dlg::kCbnSelChange) {
            if (IQvConfigDialogOption *poption = pself->POwner(id)) {
                poption->OnSelChange();
                pself->CommonTail(poption);
            }
        } else if (id == dlg::kIdOk) {
            dlg::EndDialog(hdlg, 1);
        } else if (id == dlg::kIdCancel) {
            dlg::EndDialog(hdlg, 0);
        } else if (id == kidConfigReset) {
            pself->Reset();
        } else if (IQvConfigDialogOption *poption = pself->POwner(id)) {
            poption->OnClicked();
            pself->CommonTail(poption);
        }
        return 1;
    }
    case dlg::kWmHScroll: {
        IQvConfigDialogOption *poption = lParam ? pself->POwner(int32_t(lParam)) : nullptr;
        if (!poption)
            return 0;
        switch (uint32_t(LowWord(wParam))) {
        case dlg::kTbLineUp:
        case dlg::kTbPageUp:
        case dlg::kTbTop:
            poption->Decrement();
            break;
        case dlg::kTbLineDown:
        case dlg::kTbPageDown:
        case dlg::kTbBottom:
            poption->Increment();
            break;
        case dlg::kTbThumbPosition:
            poption->OnThumbPosition(HighWord(wParam));
            break;
        default:
            return 0; // dragging changes nothing until the thumb is released
        }
        pself->CommonTail(poption);
        return 1;
    }
    case kWmLauncherCycleTab: {
        const int32_t n = int32_t(dlg::ListTexts(hdlg, kidConfigTabs).size());
        if (n == 0)
            return 1;
        const int32_t c = dlg::GetSelection(hdlg, kidConfigTabs);
        const int32_t next = (n + (int32_t(intptr_t(wParam)) + c) % n) % n;
        dlg::SetSelection(hdlg, kidConfigTabs, next);
        pself->ShowPage(next);
        return 1;
    }
    case dlg::kWmClose:
        dlg::EndDialog(hdlg, 0); // the close box cancels
        return 1;
    case dlg::kWmDestroy:
        pself->m_pconfig = nullptr;
        return 1;
    default:
        return 0;
    }
}

IQvConfigDialog *NewConfigDialog(IQvResourceLoader *ploader)
{
    return new QvConfigDialogImpl(ploader);
}

} // namespace qv
