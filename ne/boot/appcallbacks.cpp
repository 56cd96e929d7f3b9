#include "ne/boot/appcallbacks.h"

#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/standin/d3d12/d3d12.h"
#include "ne/boot/gpumodeldefaults.h"
#include "ne/core/hashname.h"
#include "ne/gfx/presenttarget.h"
#include "ne/core/str.h"
#include "ne/input/inputeventqueue.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/rendertargettable.h"
#include "ne/ui/gametext.h"

namespace {

constexpr int kFlagMaxAnswered = 1;

CAppCallbacks s_appCallbacks;
CTextCallbacks s_textCallbacks;

} // namespace

void CAppCallbacks::OnDisplaySettingsApplied(const qv::SQvGraphicsConfig &config)
{
    g_inputq.ResizeScreen(&g_graphicssettings, config, false);
    g_graphicssettings.ApplyConfig(config, false);
}

void CAppCallbacks::OnGraphicsConfigApplied(const qv::SQvGraphicsConfig &config)
{
    g_inputq.ResizeScreen(&g_graphicssettings, config, true);
    g_graphicssettings.ApplyConfig(config, true);
}

void CAppCallbacks::OnDisplayChangeBegin()
{
    ReleaseSizedTargets(&g_rendertargets);
}

void CAppCallbacks::OnDisplayChangeEnd()
{
    RecreateSizedTargets(&g_rendertargets);
}

void CAppCallbacks::OnSwapChainChangeBegin()
{
    // The present target's command list may still name the old back buffer.
    g_presenttarget.Reset();
}

void CAppCallbacks::OnSwapChainChangeEnd()
{
    g_presenttarget.Resize();
}

void CAppCallbacks::GetGpuDefaults(qv::SQvGpuDefaults *pDefaults)
{
    // The defaults follow the adapter of monitor 0 as DXGI describes it.
    const d3d12::CAdapter *padapter = qv::PAdapterOfMonitor(0);
    const std::u16string_view name = padapter ? std::u16string_view(padapter->Desc().description) : u"";
    qv::IQvDXGI *pdxgi = qv::FServicesCreated() ? qv::GetDXGI() : nullptr;
    const int vendorClass = pdxgi ? pdxgi->VendorClass() : kGpuVendorOther;
    qv::IQvSteam *psteam = qv::FServicesCreated() ? qv::GetSteam() : nullptr;
    GpuModelDefaultsFor(name, vendorClass, psteam && psteam->FIsSteamDeck(), pDefaults);
}

void CAppCallbacks::FillMemorySummary(char *pszText, size_t cch)
{
    if (pszText && cch)
        pszText[0] = '\0';
}

bool CTextCallbacks::FLookUpText(std::string *pOut, int flag, const char *pszKey)
{
    if (flag < 0 || flag > kFlagMaxAnswered || !pszKey)
        return false;
    // Game texts are keyed by the name hash of "u_" and the key; the hash folds the case.
    CStr strKey;
    StrConcat(&strKey, CStr("u_"), CStr(pszKey));
    CStr strText;
    GetGameText(&strText, uint64_t(HashName(strKey.Psz())), nullptr, 0);
    pOut->assign(strText.Psz());
    return !pOut->empty();
}

CAppCallbacks *PAppCallbacks()
{
    return &s_appCallbacks;
}

CTextCallbacks *PTextCallbacks()
{
    return &s_textCallbacks;
}
