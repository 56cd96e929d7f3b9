#include "ne/boot/enginemain.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvcmdline.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "ne/boot/appcallbacks.h"
#include "ne/core/platform_time.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

int32_t g_cJobThreadsOverride = -1;

namespace {

constexpr int kExitCodeStartupFailed = 1;
constexpr float kcNsPerSecond = 1e9f;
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
    const char *pszActionSet;
};

// The engine's game-state layers, registered before the window exists.
constexpr SLayerDef kaLayer[] = {
    {"Base", 0, 1, qv::kCursorHidden, qv::kClipClipped, qv::kAspectFree, 0.0f, "Set_InGame"},
    {"Menu", 50, qv::kcLayerCountMaxDefault, qv::kCursorNoOpinion, qv::kClipNoOpinion, qv::kAspectNoOpinion,
     0.0f, "Set_Menus"},
    {"MenuCursor", 75, qv::kcLayerCountMaxDefault, qv::kCursorShown, qv::kClipFree, qv::kAspectNoOpinion,
     0.0f, "Set_Menus"},
    {"Letterbox", 80, qv::kcLayerCountMaxDefault, qv::kCursorNoOpinion, qv::kClipNoOpinion, qv::kAspectForced,
     kAspect16x9, ""},
    {"DisplayGraphics", 85, qv::kcLayerCountMaxDefault, qv::kCursorNoOpinion, qv::kClipNoOpinion,
     qv::kAspectFree, 0.0f, ""},
    {"Debug", 100, qv::kcLayerCountMaxDefault, qv::kCursorHidden, qv::kClipFree, qv::kAspectNoOpinion, 0.0f,
     ""},
};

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
        std::strncpy(layer.actionSet, def.pszActionSet, sizeof(layer.actionSet) - 1);
        pgameState->RegisterLayer(layer);
    }
}

// Phase 0 of the start-up: the platform's two phases, the layers and the window.
bool FStartupPhase0(qv::IQvApp *papp)
{
    const qv::SQvStartupConfig config = *papp->PStartupConfig();
    if (!qv::PreInitApp(&config, PAppCallbacks()) || !papp->Init())
        return false;
    qv::IQvGameState *pgameState = qv::GetGameState();
    if (pgameState)
        RegisterGameStateLayers(pgameState);
    if (!papp->CreateGameWindow(nullptr, qv::kWindowModeShow))
        return false;
    if (pgameState)
        pgameState->PushLayer("Base");
    return true;
}

} // namespace

int32_t ParseJobThreadsOverride(const char *pszCommandLine)
{
    const std::vector<std::string> args = qv::SplitCommandLine(pszCommandLine);
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (strcasecmp(args[i].c_str(), "-job-threads") != 0)
            continue;
        const char *psz = args[i + 1].c_str();
        char *pchEnd = nullptr;
        errno = 0;
        const long value = std::strtol(psz, &pchEnd, 10);
        if (pchEnd == psz || *pchEnd || errno || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max())
            return -1;
        return int32_t(value);
    }
    return -1;
}

int EngineMain(void *, void *, const char *pszCommandLine, int)
{
    g_cJobThreadsOverride = ParseJobThreadsOverride(pszCommandLine);
    qv::IQvApp *papp = qv::FServicesCreated() ? qv::GetApp() : nullptr;
    if (!papp || !FStartupPhase0(papp)) {
        qv::DestroyServices();
        return kExitCodeStartupFailed;
    }

    // The main loop: one frame while the application's update keeps the run flag.
    int64_t ticksLast = ksd::Platform::MonotonicTicks();
    float dt = 0.0f;
    while (papp->Update(dt)) {
        const int64_t ticksNow = ksd::Platform::MonotonicTicks();
        dt = float(ksd::Platform::NsFromTicks(ticksNow - ticksLast)) / kcNsPerSecond;
        ticksLast = ticksNow;
    }

    qv::DestroyServices();
    return 0;
}
