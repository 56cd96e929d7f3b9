#pragma once

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/display/display.h"
#include "extern/standin/modules/modules.h"
#include "extern/standin/msgbox/msgbox.h"
#include "extern/standin/version/version.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace qmtest {

// The engine side as a test sees it: answers that can be set, and what the platform told it.
class FakeEngine final : public qv::IQvGameCallbacks
{
public:
    bool FForceFirstRun() override { return fForceFirstRun; }
    bool FAllowGraphicsApi(int api) override { return api == qv::kGraphicsApiD3D12 || fAllowD3D11; }
    void OnWindowMessage(void *, uint32_t, uintptr_t, intptr_t) override {}
    void OnFocusChanged(bool) override {}
    int QuitDialogResult() override { return quitResult; }
    void ShowQuitDialog(int) override { ++cQuitDialogShown; }
    void OnDisplaySettingsApplied(const qv::SQvGraphicsConfig &) override {}
    void OnGraphicsConfigApplied(const qv::SQvGraphicsConfig &) override { ++cConfigApplied; }
    void GetGpuDefaults(qv::SQvGpuDefaults *) override {}
    void OnSwapChainChangeBegin() override { swapChainChanges += "begin;"; }
    void OnSwapChainChangeEnd() override { swapChainChanges += "end;"; }
    void OnRendererCreate(void *) override {}
    void FillFirstRunConfig(qv::SQvGraphicsConfig *) override {}
    bool FFrameGenInMenus(uint8_t) override { return false; }
    void FillMemorySummary(char *psz, size_t cch) override { std::snprintf(psz, cch, " Engine: 1MB"); }
    void OnShutdown() override
    {
        if (pfnOnShutdown)
            pfnOnShutdown();
    }

    bool fForceFirstRun = false;
    bool fAllowD3D11 = false;
    int quitResult = qv::kQuitDialogConfirmed;
    int cQuitDialogShown = 0;
    std::string swapChainChanges; // "begin;end;" per bracketed change
    int cConfigApplied = 0;
    std::function<void()> pfnOnShutdown;
};

// Every platform stand-in back at its defaults, a fresh per-user folder, and the service table
// destroyed at the end.
class AppTest : public testing::Test
{
protected:
    AppTest() : m_home("app") { ResetStandins(); }
    ~AppTest() override
    {
        qv::DestroyServices();
        ResetStandins();
    }

    static void ResetStandins()
    {
        d3d12::Reset();
        disp::ResetMonitors();
        modules::Reset();
        msgbox::Reset();
        version::Reset();
    }

    // The record WinMain builds.
    static qv::SQvStartupConfig StartupConfig(const char *pszCommandLine = "")
    {
        qv::SQvStartupConfig config;
        config.commandLine = pszCommandLine;
        config.registryKey = "Software\\Corvello\\Quillmarch EMBERFOLD";
        config.productPath = u"Corvello\\Quillmarch EMBERFOLD";
        return config;
    }

    // The log as written so far.
    static std::string LogText()
    {
        const char16_t *pwsz = qv::GetLog() ? qv::GetLog()->GetLogPath() : u"";
        const std::u16string path(pwsz);
        return ReadFile(qv::WideToMultiByte(path.data(), int(path.size()), qv::kcpUtf8));
    }

    ScopedHome m_home;
    FakeEngine m_engine;
};

} // namespace qmtest
