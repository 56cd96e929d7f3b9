#pragma once

#include <cstddef>
#include <cstdint>

// The engine's side of the platform layer: one static engine object that the application object
// receives in PreInit and calls on the main thread (OnWindowMessage comes from the message thread,
// FillMemorySummary from the memory report thread).
namespace qv {

struct SQvGraphicsConfig;
struct SQvGpuDefaults;

constexpr int kGraphicsApiD3D11 = 0;
constexpr int kGraphicsApiD3D12 = 1;

// Results of the engine's quit confirmation.
constexpr int kQuitDialogOpen = 0;
constexpr int kQuitDialogConfirmed = 1;
constexpr int kQuitDialogCancelled = 2;

class IQvGameCallbacks
{
public:
    virtual ~IQvGameCallbacks() = default;
    // Treat this run as the first one (settings made afresh).
    virtual bool FForceFirstRun() = 0;
    // Whether the engine accepts a graphics interface (kGraphicsApiD3D11 or kGraphicsApiD3D12).
    virtual bool FAllowGraphicsApi(int api) = 0;
    // Every message of the game window, on the message thread.
    virtual void OnWindowMessage(void *hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void OnFocusChanged(bool fFocused) = 0;
    virtual int QuitDialogResult() = 0;
    virtual void ShowQuitDialog(int arg) = 0;
    // The engine takes over the configuration applied by a display change.
    virtual void OnDisplaySettingsApplied(const SQvGraphicsConfig &config) = 0;
    // The same for the configuration put in force at start-up.
    virtual void OnGraphicsConfigApplied(const SQvGraphicsConfig &config) = 0;
    // The quality preset and default values for this GPU, changed in place.
    virtual void GetGpuDefaults(SQvGpuDefaults *pDefaults) = 0;
    // A swap-chain resize or recreation begins / has ended: the engine stops using the
    // back buffers before, and takes them up again after.
    virtual void OnSwapChainChangeBegin() = 0;
    virtual void OnSwapChainChangeEnd() = 0;
    // The renderer's device: the Direct3D 11 device, or null when the engine makes its own.
    virtual void OnRendererCreate(void *pvDevice) = 0;
    virtual void FillFirstRunConfig(SQvGraphicsConfig *pConfig) = 0;
    // The engine's answer on frame generation in menus (false in this engine).
    virtual bool FFrameGenInMenus(uint8_t arg) = 0;
    // The engine's part of the memory report, at most cch bytes with the terminator.
    virtual void FillMemorySummary(char *pszText, size_t cch) = 0;
    virtual void OnShutdown() = 0;
};

} // namespace qv
