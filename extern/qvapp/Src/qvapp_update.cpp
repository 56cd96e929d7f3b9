#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvsave.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvvoice.h"

namespace qv {
namespace {

constexpr char kszChannel[] = "App";

} // namespace

bool FQuitKeepsRunning(SQvQuitState *pstate, IQvGameCallbacks *pengine, IQvSave *psave, IQvLog *plog,
                       uint64_t msNow)
{
    if (!pstate->fRequested)
        return true;
    if (!pstate->fConfirmed) {
        switch (pengine ? pengine->QuitDialogResult() : kQuitDialogConfirmed) {
        case kQuitDialogConfirmed:
            if (plog)
                plog->Log(kszChannel, "Quit request confirmed by user");
            pstate->fConfirmed = true;
            pstate->msConfirmed = msNow;
            if (psave)
                psave->SetAllowed(false);
            break;
        case kQuitDialogCancelled:
            if (plog)
                plog->Log(kszChannel, "Quit request canceled by user");
            pstate->fRequested = false;
            return true;
        default:
            return true;
        }
    }
    if (!psave || !psave->FIsBusy())
        return false;
    // A save that never finishes must not keep the game from quitting.
    if (msNow - pstate->msConfirmed >= kmsQuitSaveWaitMax) {
        if (plog)
            plog->Log(kszChannel, "Pending saves did not finish within %u ms; quitting without them",
                      unsigned(kmsQuitSaveWaitMax));
        return false;
    }
    if (!pstate->fWaitLogged && plog)
        plog->Log(kszChannel, "Waiting for pending saves before quitting");
    pstate->fWaitLogged = true;
    return true;
}

bool QvAppImpl::Update(float dt)
{
    if (!m_fReadyForFrames)
        return true;
    const uint64_t msNow = MsNow();
    if (!FQuitKeepsRunning(&m_quit, m_pengine, GetSave(), GetLog(), msNow))
        return false;
    if (m_fCrashInfoDirty) {
        if (IQvExceptions *pexceptions = GetExceptions())
            pexceptions->RefreshCrashMetadata();
        m_fCrashInfoDirty = false;
    }
    if (IQvGameState *pgameState = GetGameState())
        pgameState->Update(dt);
    if (IQvSteam *psteam = GetSteam())
        psteam->Update(dt);
    m_pmemoryReport->NoteFrame(msNow);
    if (IQvVoice *pvoice = GetVoice())
        pvoice->Update();
    m_frameScratch = 0;
    EnforceDisplaySettings();
    IQvGameWindow *pwindow = GetGameWindow();
    return pwindow ? pwindow->Update(dt) : true;
}

void QvAppImpl::RequestQuit(int arg)
{
    if (m_quit.fRequested)
        return;
    if (m_pengine)
        m_pengine->ShowQuitDialog(arg);
    m_quit.fRequested = true;
}

bool QvAppImpl::FInputBlocked()
{
    IQvGameWindow *pwindow = GetGameWindow();
    return !pwindow || !pwindow->FHasFocus() || FSteamOverlayActive();
}

bool QvAppImpl::ReportCrashContext(const char *pszKey, const char *pszValue)
{
    IQvExceptions *pexceptions = GetExceptions();
    if (!pexceptions || !pexceptions->SetCrashValue(pszKey, pszValue))
        return false;
    m_fCrashInfoDirty = true;
    return true;
}

} // namespace qv
