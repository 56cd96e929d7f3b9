#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvconfigdialog.h"
#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/standin/window/window.h"
#include "ne/core/platform_time.h"

#include <cstring>

// The game thread's side: draining the queue once per frame and acting on what it carried.
namespace qv {
namespace {

constexpr char kszChannel[] = "GameWindow";
constexpr int64_t kmsRestoreDelay = 100; // lets the desktop settle before exclusive mode returns
constexpr char kszNativeLayer[] = "Native";
constexpr float kStereoSeparationScale = 0.3f;
constexpr int32_t kgrfPressedThisFrame = 2; // the input service's just-pressed bit

uint16_t LowWord(uintptr_t v)
{
    return uint16_t(v & 0xFFFF);
}

uint16_t HighWord(uintptr_t v)
{
    return uint16_t((v >> 16) & 0xFFFF);
}

} // namespace

bool QvGameWindowImpl::Update(float dt)
{
    wnd::NoteFramePumped();
    if (!m_hwnd)
        return !m_fReleased;
    const bool fFocused = FHasFocus();
    if (fFocused && wnd::GetSystemMetrics(wnd::kSmRemoteSession) == 0)
        wnd::SetThreadExecutionState(wnd::kEsDisplayRequired | wnd::kEsSystemRequired);
    IQvInput *pinput = GetInput();
    if (pinput)
        pinput->EndFrame(fFocused);

    std::vector<SQvQueuedMessage> taken;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        taken.swap(m_queue);
    }
    // A drag floods moves and sizes; only the newest of each matters.
    bool fMoveSeen = false;
    bool fSizeSeen = false;
    for (size_t i = taken.size(); i-- > 0;) {
        bool &fSeen = taken[i].message == wnd::kWmMove ? fMoveSeen : fSizeSeen;
        if (taken[i].message != wnd::kWmMove && taken[i].message != wnd::kWmSize)
            continue;
        if (fSeen)
            taken.erase(taken.begin() + ptrdiff_t(i));
        fSeen = true;
    }
    for (const SQvQueuedMessage &entry : taken)
        ProcessMessage(entry);

    if (!m_fReleased) {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_fAltEnterPending = false;
    }
    if (pinput) {
        pinput->Update(dt, fFocused);
        if (pinput->ButtonState(kCodeMouseLeft, 0) & kgrfPressedThisFrame)
            if (IQvReflex *preflex = GetReflex())
                preflex->SetMarker(kReflexMarkerTriggerFlash, preflex->FrameId());
    }
    return !m_fReleased;
}

void QvGameWindowImpl::ProcessMoveSize(const SQvQueuedMessage &entry)
{
    IQvApp *papp = PApp();
    if (ConfigInForce().Fullscreen || !papp) {
        PostStateRefresh();
        return;
    }
    SQvGraphicsConfig config = ConfigInForce();
    const uint32_t cx = LowWord(uintptr_t(entry.lParam));
    const uint32_t cy = HighWord(uintptr_t(entry.lParam));
    if (entry.message == wnd::kWmSize) {
        if (cx && cy) {
            uint32_t &width = m_fInSizeMove ? config.UserWindowWidth : config.WindowWidth;
            uint32_t &height = m_fInSizeMove ? config.UserWindowHeight : config.WindowHeight;
            width = cx;
            height = cy;
        }
        config.WindowMaximized = entry.wParam == wnd::kSizeMaximized;
    } else if (m_fInSizeMove) {
        int32_t iMonitor = -1;
        if (entry.data.size() == sizeof(iMonitor))
            std::memcpy(&iMonitor, entry.data.data(), sizeof(iMonitor));
        config.Monitor = uint32_t(iMonitor);
        QvRect rcWork{};
        if (IQvMonitor *pmonitors = GetMonitor())
            if (const QvDisplayModeList *pmonitor = pmonitors->PMonitor(config.Monitor))
                rcWork = pmonitor->workRect;
        config.WindowLeft = int16_t(LowWord(uintptr_t(entry.lParam))) - rcWork.left;
        config.WindowTop = int16_t(HighWord(uintptr_t(entry.lParam))) - rcWork.top;
    }
    papp->ApplyGraphicsConfig(config, false);
    PostStateRefresh();
}

void QvGameWindowImpl::ProcessStereoNotify(uintptr_t wParam)
{
    // The stereo driver's own changes come back as notifications too; those change nothing. The
    // driver's service does not exist on this host, so every notification comes from outside.
    const float separation = float(HighWord(wParam)) / 65535.0f;
    const bool fActivated = LowWord(wParam) != 0;
    LogChannel(kszChannel, "NVIDIA Stereo message recieved: activated=%u separation=%f", fActivated ? 1u : 0u,
               double(separation));
    SQvGraphicsConfig config = ConfigInForce();
    config.StereoMode = fActivated ? 2 : 0;
    config.StereoSeparation = separation * kStereoSeparationScale;
    if (fActivated)
        config.Fullscreen = config.ExclusiveFullscreen = true;
    if (IQvApp *papp = PApp())
        papp->ApplyGraphicsConfig(config, false);
}

void QvGameWindowImpl::ShowOptionsDialog()
{
    IQvGameState *pgameState = PGameState();
    if (pgameState)
        pgameState->PushLayer(kszNativeLayer);
    SQvGraphicsConfig config = ConfigInForce();
    IQvConfigDialog *pdialog = GetConfigDialog();
    if (pdialog && pdialog->Show(&config, m_hwnd)) {
        if (IQvApp *papp = PApp())
            papp->ApplyGraphicsConfig(config, false);
        if (IQvSettings *psettings = GetSettings())
            psettings->WriteDisplayRecord(config, false);
    }
    if (pgameState)
        pgameState->PopLayer(kszNativeLayer);
}

void QvGameWindowImpl::ProcessMessage(const SQvQueuedMessage &entry)
{
    // The input service sees every entry first; what it takes is not the window's.
    if (IQvInput *pinput = GetInput()) {
        const void *pvRawInput =
            entry.message == wnd::kWmInput && !entry.data.empty() ? entry.data.data() : nullptr;
        if (pinput->FHandleWindowMessage(entry.message, entry.wParam, entry.lParam, pvRawInput))
            return;
    }
    const bool fFocusedBefore = FHasFocus();
    switch (entry.message) {
    case wnd::kWmMove:
    case wnd::kWmSize:
        ProcessMoveSize(entry);
        return;
    case wnd::kWmActivate:
        m_fMinimized = HighWord(entry.wParam) != 0;
        m_fActive = LowWord(entry.wParam) != 0;
        break;
    case wnd::kWmChildActivate:
        m_fActive = m_fNcActive = true;
        break;
    case wnd::kWmNcActivate:
        m_fNcActive = entry.wParam != 0;
        break;
    case wnd::kWmClose:
        if (!m_fActive)
            OnFocusChanged(true); // brings the display state back before closing
        if (wnd::IsIconic(m_hwnd))
            wnd::ShowWindow(m_hwnd, wnd::kSwRestore);
        LogChannel(kszChannel, "Window close requested");
        if (IQvApp *papp = PApp())
            papp->RequestQuit(0);
        return;
    case wnd::kWmSysKeyDown:
        if (entry.wParam == wnd::kVkReturn) {
            SQvGraphicsConfig config = ConfigInForce();
            config.Fullscreen = !config.Fullscreen;
            config.Monitor = uint32_t(MonitorIndex());
            if (IQvApp *papp = PApp())
                papp->ApplyGraphicsConfig(config, false);
        }
        return; // Alt+F4 closes through the system's own handling
    case wnd::kWmSysCommand:
        ShowOptionsDialog();
        return;
    case wnd::kWmEnterSizeMove:
    case wnd::kWmExitSizeMove: {
        m_fInSizeMove = entry.message == wnd::kWmEnterSizeMove;
        if (FHasFocus() != fFocusedBefore)
            OnFocusChanged(FHasFocus());
        if (entry.message == wnd::kWmExitSizeMove) {
            wnd::SRect rc{};
            wnd::GetClientRect(m_hwnd, &rc);
            SQvGraphicsConfig config = ConfigInForce();
            config.WindowWidth = config.UserWindowWidth = uint32_t(rc.right - rc.left);
            config.WindowHeight = config.UserWindowHeight = uint32_t(rc.bottom - rc.top);
            if (IQvApp *papp = PApp())
                papp->ApplyGraphicsConfig(config, false);
        }
        PostStateRefresh();
        return;
    }
    case kWmStereoNotify:
        ProcessStereoNotify(entry.wParam);
        return;
    default:
        return;
    }
    // Activation messages.
    if (FHasFocus() != fFocusedBefore)
        OnFocusChanged(FHasFocus());
    PostStateRefresh();
}

void QvGameWindowImpl::OnFocusChanged(bool fFocused)
{
    const SQvGraphicsConfig config = ConfigInForce();
    IQvApp *papp = PApp();
    m_fSavedHdr = config.HDR;
    if (fFocused) {
        if (FIsExclusiveFullscreen(config) != m_fSavedExclusive || config.StereoMode != m_savedStereoMode) {
            ksd::Platform::SleepMs(kmsRestoreDelay);
            if (papp)
                papp->RequestWindowDisplayChange(m_fSavedExclusive, m_savedStereoMode, m_fSavedHdr);
        }
    } else {
        m_savedStereoMode = config.StereoMode;
        m_fSavedExclusive = FIsExclusiveFullscreen(config);
        if ((m_fSavedExclusive || m_savedStereoMode) && papp)
            papp->RequestWindowDisplayChange(false, m_savedStereoMode, m_fSavedHdr);
    }
    if (IQvGameState *pgameState = PGameState(); pgameState && pgameState->FIsReady())
        PostStateRefresh();
    if (m_pengine)
        m_pengine->OnFocusChanged(fFocused);
}

} // namespace qv
