#include "extern/qvapp/Src/qvcrashomitted.h"

namespace qv {

const char *const g_crashOmittedDisplaySettings[kcCrashOmittedDisplaySettings] = {
    "DisplaySettings_WindowHeight",      "DisplaySettings_WindowLeft",    "DisplaySettings_WindowMaximized",
    "DisplaySettings_WindowTop",         "DisplaySettings_WindowWidth",   "DisplaySettings_AspectRatio",
    "DisplaySettings_AsyncCompute",      "DisplaySettings_CheckerBoard",  "DisplaySettings_DebugDevice",
    "DisplaySettings_DefaultMaxNitsSet", "DisplaySettings_FOVCorrection", "DisplaySettings_EnableDX12",
    "DisplaySettings_GPUParticles",      "DisplaySettings_HairQuality",   "DisplaySettings_HighPrecisionRT",
    "DisplaySettings_IsBezelCorrected",  "DisplaySettings_LowPrioQueue",  "DisplaySettings_MaxMultiGPUCount",
    "DisplaySettings_TiledResources",
};

} // namespace qv
