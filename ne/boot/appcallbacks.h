#pragma once

#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvlocalization.h"

// The engine's static objects that the platform layer calls back: the application callbacks
// (handed to the application object in start-up phase 0) and the text callbacks (handed to the
// localisation service as soon as the service table exists).

class CAppCallbacks final : public qv::IQvGameCallbacks
{
public:
    bool FForceFirstRun() override { return false; }
    bool FAllowGraphicsApi(int api) override { return api == qv::kGraphicsApiD3D12; }
    void OnWindowMessage(void *, uint32_t, uintptr_t, intptr_t) override {}
    void OnFocusChanged(bool) override {}
    // The engine shows no dialog of its own: every quit request counts as confirmed.
    int QuitDialogResult() override { return qv::kQuitDialogConfirmed; }
    void ShowQuitDialog(int) override {}
    void OnDisplaySettingsApplied(const qv::SQvGraphicsConfig &config) override;
    void OnGraphicsConfigApplied(const qv::SQvGraphicsConfig &config) override;
    void GetGpuDefaults(qv::SQvGpuDefaults *pDefaults) override;
    void OnSwapChainChangeBegin() override;
    void OnSwapChainChangeEnd() override;
    void OnRendererCreate(void *) override {}
    void FillFirstRunConfig(qv::SQvGraphicsConfig *) override {}
    bool FFrameGenInMenus(uint8_t) override { return false; }
    void FillMemorySummary(char *pszText, size_t cch) override;
    void OnShutdown() override {}

    // Around a display change on the main thread: the render targets bound to the view size go
    // before the swap chain changes and come back at the new size after it.
    void OnDisplayChangeBegin();
    void OnDisplayChangeEnd();

    // The main loop's run flag: 1 until the application's update reports the user has quit.
    // Main thread.
    uint8_t m_fRun = 1;
};

class CTextCallbacks final : public qv::IQvTextProvider
{
public:
    // Game texts by "u_" and the key; only flags 0 and 1 are answered.
    bool FLookUpText(std::string *pOut, int flag, const char *pszKey) override;
};

CAppCallbacks *PAppCallbacks();
CTextCallbacks *PTextCallbacks();
