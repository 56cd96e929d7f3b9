#include "ne/boot/enginemain.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvcmdline.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "ne/boot/appcallbacks.h"
#include "ne/boot/mainloop.h"
#include "ne/boot/phases.h"
#include "ne/boot/staticstr.h"
#include "ne/core/identity.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

int32_t g_cJobThreadsOverride = -1;

namespace {

constexpr int kExitCodeStartupFailed = 1;
constexpr float kAspect16x9 = 16.0f / 9.0f;

struct SLayerDef
{
    const char *pszName;
    int64_t priority;
    int64_t cMax;
    int32_t cursorMode;
    int32_t clipMode;
    int32_t aspectMode;
    float aspect;
    const CStr *pstrActionSet; // null: no action set
};

// The engine's game-state layers, registered before the window exists.
const SLayerDef kaLayer[] = {
    {"Base", 0, 1, qv::kCursorHidden, qv::kClipClipped, qv::kAspectFree, 0.0f, &g_strActionSetInGame},
    {"Menu", 50, qv::kcLayerCountMaxDefault, qv::kCursorNoOpinion, qv::kClipNoOpinion, qv::kAspectNoOpinion,
     0.0f, &g_strActionSetMenus},
    {"MenuCursor", 75, qv::kcLayerCountMaxDefault, qv::kCursorShown, qv::kClipFree, qv::kAspectNoOpinion,
     0.0f, &g_strActionSetMenus},
    {"Letterbox", 80, qv::kcLayerCountMaxDefault, qv::kCursorNoOpinion, qv::kClipNoOpinion, qv::kAspectForced,
     kAspect16x9, nullptr},
    {"DisplayGraphics", 85, qv::kcLayerCountMaxDefault, qv::kCursorNoOpinion, qv::kClipNoOpinion,
     qv::kAspectFree, 0.0f, nullptr},
    {"Debug", 100, qv::kcLayerCountMaxDefault, qv::kCursorHidden, qv::kClipFree, qv::kAspectNoOpinion, 0.0f,
     nullptr},
};

} // namespace

void RegisterGameStateLayers(qv::IQvGameState *pgameState)
{
    for (const SLayerDef &def : kaLayer) {
        qv::QvGameStateLayer layer;
        qv::QvGameStateLayer::Init(&layer, def.pszName, def.priority);
        qv::QvGameStateLayer::SetMaxCount(&layer, def.cMax);
        layer.cursorMode = def.cursorMode;
        layer.clipMode = def.clipMode;
        layer.aspectMode = def.aspectMode;
        layer.aspect = def.aspect;
        if (def.pstrActionSet)
            std::strncpy(layer.actionSet, def.pstrActionSet->Psz(), sizeof(layer.actionSet) - 1);
        pgameState->RegisterLayer(layer);
    }
}

int32_t ParseJobThreadsOverride(const char *pszCommandLine)
{
    const std::vector<std::string> args = qv::SplitCommandLine(pszCommandLine);
    int32_t cOverride = -1;
    // A later switch overrides an earlier one; the scan goes on after the consumed number.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i].empty() || args[i][0] != '-' || strcasecmp(args[i].c_str(), "-job-threads") != 0)
            continue;
        const char *psz = args[++i].c_str();
        char *pchEnd = nullptr;
        errno = 0;
        const long value = std::strtol(psz, &pchEnd, 10);
        if (pchEnd == psz || *pchEnd || errno || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max())
            cOverride = -1;
        else
            cOverride = int32_t(value);
    }
    return cOverride;
}

int EngineMain(void *, void *, const char *pszCommandLine, int)
{
    PrepareMainThread();
    g_cJobThreadsOverride = ParseJobThreadsOverride(pszCommandLine);

    qv::IQvApp *papp = qv::FServicesCreated() ? qv::GetApp() : nullptr;
    const char *pszStep = "platform services";
    if (!papp || !FStartupPhase0(papp, &pszStep)) {
        LogStartup("Failed startup phase 0: %s", pszStep);
        qv::DestroyServices();
        return kExitCodeStartupFailed;
    }
    LogStartup("Startup phase 0 done");

    pszStep = nullptr;
    const bool fPhase1 = FStartupPhase1(g_cJobThreadsOverride, &pszStep);
    EndOnFailedPhase(fPhase1, pszStep, "Failed startup phase 1");
    LogStartup("Startup phase 1 done");
    const bool fPhase2 = FStartupPhase2(&pszStep);
    EndOnFailedPhase(fPhase2, pszStep, "Failed startup phase 2");
    LogStartup("Startup phase 2 done");

    RunMainLoop(&PAppCallbacks()->m_fRun);

    LogStartup("Shutting down");
    ShutdownEngine();
    return 0;
}
