#include "extern/qvapp/Src/qvgamestate.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvresourceloader.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteaminput.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/standin/window/window.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

constexpr char kszChannel[] = "GameState";
constexpr float kFadeRate = 4.0f; // fade units per second
constexpr char kszNativeCursor[] = "Native_Cursor";

struct SBuiltinLayer
{
    const char *pszName;
    int64_t priority;
    int64_t cMax;
    int32_t cursorMode;
    int32_t clipMode;
    const char *pszCursor;
};

constexpr SBuiltinLayer kaBuiltinLayer[] = {
    {"GamepadActive", 100, 1, kCursorHidden, kClipNoOpinion, ""},
    {"SteamGamepadCursorActive", 101, 1, kCursorShown, kClipNoOpinion, ""},
    {"CapturingInput", 1000, kcLayerCountMaxDefault, kCursorHidden, kClipClipped, ""},
    {"Native", 10000, kcLayerCountMaxDefault, kCursorShown, kClipFree, kszNativeCursor},
};

void CopyName(char (&dst)[kcchLayerName], const char *pszSrc)
{
    std::memset(dst, 0, sizeof(dst));
    if (pszSrc)
        std::strncpy(dst, pszSrc, kcchLayerName - 1);
}

bool FActive(const QvGameStateLayer &layer)
{
    return layer.count > 0;
}

} // namespace

void QvGameStateLayer::Init(QvGameStateLayer *player, const char *pszName, int64_t priority)
{
    std::memset(static_cast<void *>(player), 0, sizeof(*player));
    CopyName(player->name, pszName);
    player->priority = priority;
    player->maxCount = kcLayerCountMaxDefault;
}

void QvGameStateLayer::SetMaxCount(QvGameStateLayer *player, int64_t cMax)
{
    player->maxCount = cMax;
    player->count = std::min(cMax, std::max(player->count, player->minCount));
}

SQvLayerFrameState ResolveLayerFrameState(std::span<const QvGameStateLayer> layers)
{
    SQvLayerFrameState state;
    for (const QvGameStateLayer &layer : layers) {
        if (!FActive(layer))
            continue;
        if (layer.fadeMode != kFadeNoOpinion)
            state.fFadeUp = layer.fadeMode == kFadeUp;
        if (layer.flagMode != kFlagNoOpinion)
            state.fFlag = layer.flagMode == kFlagSet;
        if (layer.aspectMode != kAspectNoOpinion) {
            state.aspectMode = layer.aspectMode;
            state.aspect = layer.aspect;
        }
        if (layer.actionSet[0])
            state.actionSet = layer.actionSet;
    }
    return state;
}

SQvCursorState ResolveCursorState(std::span<const QvGameStateLayer> layers, wnd::SCursorHandle *cursorDefault,
                                  bool fForcedGamepad, bool fExclusiveFullscreen)
{
    SQvCursorState state{cursorDefault, true, false};
    if (!fForcedGamepad) {
        for (const QvGameStateLayer &layer : layers) {
            if (!FActive(layer))
                continue;
            if (layer.cursorMode != kCursorNoOpinion)
                state.fShown = layer.cursorMode == kCursorShown;
            if (layer.clipMode != kClipNoOpinion)
                state.fClipped = layer.clipMode == kClipClipped;
            if (layer.cursor)
                state.cursor = layer.cursor;
        }
    }
    if (!state.fClipped)
        state.fClipped = fExclusiveFullscreen;
    return state;
}

IQvApp *QvGameStateImpl::PApp() const
{
    return m_papp ? m_papp : GetApp();
}

IQvGameWindow *QvGameStateImpl::PWindow() const
{
    return m_pwindow ? m_pwindow : GetGameWindow();
}

void QvGameStateImpl::PostStateRefresh() const
{
    if (IQvGameWindow *pwindow = PWindow())
        pwindow->PostStateRefresh();
}

wnd::SCursorHandle *QvGameStateImpl::PLoadCursor(const char *pszName)
{
    // A loaded cursor is the window system's cursor handle.
    return m_presources ? reinterpret_cast<wnd::SCursorHandle *>(m_presources->LoadCursor(pszName)) : nullptr;
}

void QvGameStateImpl::RegisterBuiltinLayers()
{
    m_cursorDefault = m_cursorCurrent = PLoadCursor(kszNativeCursor);
    for (const SBuiltinLayer &b : kaBuiltinLayer) {
        QvGameStateLayer layer;
        QvGameStateLayer::Init(&layer, b.pszName, b.priority);
        QvGameStateLayer::SetMaxCount(&layer, b.cMax);
        layer.cursorMode = b.cursorMode;
        layer.clipMode = b.clipMode;
        CopyName(layer.cursorName, b.pszCursor);
        RegisterLayer(layer);
    }
}

bool QvGameStateImpl::FIsReady()
{
    std::lock_guard<std::mutex> guard(m_readyLock);
    return m_fReady;
}

void QvGameStateImpl::Finalize()
{
    {
        std::lock_guard<std::mutex> guard(m_readyLock);
        if (m_fReady)
            return;
        std::stable_sort(
            m_layers.begin(), m_layers.end(),
            [](const QvGameStateLayer &a, const QvGameStateLayer &b) { return a.priority < b.priority; });
        for (QvGameStateLayer &layer : m_layers)
            if (layer.cursorName[0] && !layer.cursor)
                layer.cursor = PLoadCursor(layer.cursorName);
    }
    PostStateRefresh();
    std::lock_guard<std::mutex> guard(m_readyLock);
    m_fReady = true;
}

void QvGameStateImpl::RegisterLayer(const QvGameStateLayer &layer)
{
    m_layers.push_back(layer);
}

void QvGameStateImpl::Update(float dt)
{
    m_frameState = ResolveLayerFrameState(m_layers);
    m_fFlag = m_frameState.fFlag;
    m_fade = std::clamp(m_fade + (m_frameState.fFadeUp ? dt : -dt) * kFadeRate, 0.0f, 1.0f);
    if (m_frameState.aspectMode != kAspectNoOpinion)
        if (IQvSwapChain *pswap = GetSwapChain())
            pswap->SetLetterboxFade(m_frameState.aspectMode == kAspectForced, 0.0f, m_frameState.aspect,
                                    m_frameState.aspect);
    // Registrations still pending would leave the set without its actions: it is activated
    // again once they are done.
    if (!Input::HasNoPendingRegistration())
        m_activeActionSet.clear();
    else if (m_frameState.actionSet != m_activeActionSet) {
        Input::ActivateSteamActionSet(m_frameState.actionSet.c_str());
        m_activeActionSet = m_frameState.actionSet;
    }
}

void QvGameStateImpl::ApplyCursorState(wnd::SWnd *hwnd, bool fFocused)
{
    wnd::SCursorInfo info{};
    if (wnd::GetCursorInfo(&info))
        m_fCursorShown = (info.flags & wnd::kCursorShowing) != 0;
    IQvApp *papp = PApp();
    const SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    const bool fExclusive = pconfig && FIsExclusiveFullscreen(*pconfig);
    IQvInput *pinput = GetInput();
    const bool fForcedGamepad = pinput && pinput->FForcedGamepad();
    const SQvCursorState state = ResolveCursorState(m_layers, m_cursorDefault, fForcedGamepad, fExclusive);
    if (hwnd) {
        if (state.cursor && state.cursor != m_cursorCurrent) {
            wnd::SetCursor(state.cursor);
            wnd::SetClassLongPtr(hwnd, wnd::kGclpHCursor, reinterpret_cast<intptr_t>(state.cursor));
        }
        if (state.fShown != m_fCursorShown) {
            if (state.fShown)
                while (wnd::ShowCursor(true) < 0) {
                }
            else
                while (wnd::ShowCursor(false) >= 0) {
                }
        }
        wnd::SRect rc{};
        if (state.fClipped && fFocused && wnd::GetClientRect(hwnd, &rc)) {
            wnd::SPoint ptTopLeft{rc.left, rc.top};
            wnd::SPoint ptBottomRight{rc.right, rc.bottom};
            wnd::ClientToScreen(hwnd, &ptTopLeft);
            wnd::ClientToScreen(hwnd, &ptBottomRight);
            const wnd::SRect rcScreen{ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y};
            wnd::ClipCursor(&rcScreen);
        } else {
            wnd::ClipCursor(nullptr);
        }
    }
    m_cursorCurrent = state.cursor;
    m_fCursorShown = state.fShown;
    m_fCursorClipped = state.fClipped && fFocused;
    if (pinput && pinput->FIsOnGamepad(0))
        pinput->SyncCursorPosition();
}

float QvGameStateImpl::FovFactor()
{
    IQvApp *papp = PApp();
    const SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    const float fovCorrection = pconfig ? pconfig->FOVCorrection : 1.0f;
    return m_fade * fovCorrection + (1.0f - m_fade);
}

QvGameStateLayer *QvGameStateImpl::PFindLayer(const char *pszName)
{
    for (QvGameStateLayer &layer : m_layers)
        if (pszName && std::strcmp(layer.name, pszName) == 0)
            return &layer;
    return nullptr;
}

bool QvGameStateImpl::FIsLayerActive(const char *pszName)
{
    const QvGameStateLayer *player = PFindLayer(pszName);
    return player && FActive(*player);
}

void QvGameStateImpl::PushLayer(const char *pszName)
{
    if (QvGameStateLayer *player = PFindLayer(pszName))
        PushLayerObj(player);
    else
        LogChannel(kszChannel, "Failed to push state named \"%s\".", pszName ? pszName : "");
}

void QvGameStateImpl::PushLayerObj(QvGameStateLayer *player)
{
    if (player->count >= player->maxCount)
        return;
    if (++player->count == 1)
        PostStateRefresh();
}

void QvGameStateImpl::PopLayer(const char *pszName, bool fFlag)
{
    if (QvGameStateLayer *player = PFindLayer(pszName))
        PopLayerObj(player, fFlag);
    else
        LogChannel(kszChannel, "Failed to pop state named \"%s\".", pszName ? pszName : "");
}

void QvGameStateImpl::PopLayerObj(QvGameStateLayer *player, bool)
{
    if (player->count <= 0 || player->count <= player->minCount)
        return;
    if (--player->count == 0)
        PostStateRefresh();
}

IQvGameState *NewGameState(IQvResourceLoader *presources)
{
    return new QvGameStateImpl(presources);
}

} // namespace qv
