#pragma once

#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvmonitor.h"

#include <vector>

// What the defaults and the validation of the graphics configuration ask of this machine,
// gathered from the platform services in one place so that both see the same answers.
namespace qv {

class IQvLog;
class IQvTextureArchiveQuery;

// The engine's quality preset and default values for the GPU.
struct SQvGpuDefaults
{
    int level = kPresetDefault;
    bool capResolution = true;
    bool reduceEffects = false;
    uint32_t upscaler = 0;
    bool lowLatency = false;
    uint32_t targetFps = 30;
};

struct SQvGraphicsCaps
{
    uint32_t cxScreen = 0; // desktop size, pixels
    uint32_t cyScreen = 0;
    std::vector<QvDisplayModeList> aMonitor; // private copies, monitor 0 first
    bool fD3D12Supported = false;
    bool fAllowD3D12 = true; // the engine's choice of graphics interface
    bool fAllowD3D11 = true;
    bool afUpscaler[4] = {}; // by method: 1 DLSS, 2 FSR, 3 XeSS
    bool fReflexSupported = false;
    bool fDlssgSupported = false;
    bool fFsrFrameGenSupported = false;
    bool fAllowDrsVsync = false; // "-allowDRSVsync"
    bool fSteamDeck = false;
    const IQvTextureArchiveQuery *pTextureQuery = nullptr;
    SQvGpuDefaults gpuDefaults;
};

// The answers of the services as they stand now.
SQvGraphicsCaps GatherGraphicsCaps();

void ApplyPlatformDisplayDefaultsFor(const SQvGraphicsCaps &caps, SQvGraphicsConfig *pConfig);
void BuildDisplayDefaultsFor(const SQvGraphicsCaps &caps, SQvGraphicsConfig *pConfig, int level,
                             bool capResolution, bool reduceEffects, uint32_t targetFps, uint32_t upscaler,
                             bool lowLatency);
uint32_t GetEffectiveRefreshRateFor(const SQvGraphicsCaps &caps, const SQvGraphicsConfig &config);

// The validation against the given answers, logging on plog (may be null). The desktop mode it
// finds goes to *pDesktopMode when given.
void ValidateGraphicsConfigFor(const SQvGraphicsCaps &caps, IQvLog *plog, SQvGraphicsConfig *pOut,
                               const SQvGraphicsConfig &in, QvDisplayMode *pDesktopMode);

} // namespace qv
