#include "ne/boot/staticstr.h"
#include "ne/boot/worldcatalog.h"
#include "ne/cine/movie.h"
#include "ne/coop/coopmode.h"
#include "ne/coop/netsession.h"
#include "ne/converse/installmgr.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/namedigest.h"
#include "ne/input/joy.h"
#include "ne/input/usermgr.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/online/leaderboard.h"
#include "ne/online/netconfig.h"
#include "ne/online/networkpacks.h"
#include "ne/online/systemdialog.h"
#include "ne/online/telemetry.h"
#include "ne/profile/playerprofile.h"
#include "ne/scene/loadingpulse.h"
#include "ne/ui/gametext.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

#include <cstdio>

// The warp's waits for the network, the install and the player.

namespace {

constexpr int32_t kstateSession = 3;
constexpr int32_t kstateConnecting = 4;
constexpr int32_t kstateCoopClient = 5;
constexpr int32_t kcTickAddressWait = 5 * TICKS_PER_SECOND;
constexpr double kdtQueryCancel = 2.0;       // seconds
constexpr double kdtInstallStall = 600.0;    // seconds
constexpr int64_t kcRemainingStall = 587520; // remaining install units that still count as moving
constexpr int32_t kbtnkInstallCancel = 51;
constexpr int32_t kbtnkContinue = 50;
constexpr int32_t kpriWarpJoy = 26;

int32_t TickGame()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

// One second later on the game clock, rounded, within the 32-bit range.
int32_t TickOneSecondLater()
{
    const double tick = double(TickGame()) + TICKS_PER_SECOND + 0.5;
    return tick >= 2147483647.0 ? 2147483647 : int32_t(tick);
}

constexpr uint64_t ktextContentDiffers = 0x49ec33f6de254931ull;

// The host's content set is not this machine's: no host record, another kind, or other bytes (a
// kind-0 set compares its 16-byte digest only; kinds other than 0 and 1 always match).
bool FHostContentDiffers(const CNetSession &session)
{
    if (!session.m_fHostRecord)
        return true;
    const SContentId &idHost = session.m_contentidHost;
    const SContentId &idLocal = session.m_contentidLocal;
    if (idHost.kind != idLocal.kind)
        return true;
    if (idHost.kind == 0)
        return !FEqualGuid(idHost.ab, idLocal.ab);
    if (idHost.kind == 1)
        return !SContentId::FEqual(idHost.ab, idLocal.ab);
    return false;
}

// The host answered: the local slot's record becomes the session's arrival.
void TakeHostSpawnRecord(CNetSession *psession)
{
    const int8_t slot = psession->LocalSlot();
    if (slot >= 0 && slot < kcNetMemberSlot)
        psession->m_recArrival = psession->m_arecHostSpawn[slot];
    psession->m_stateSpawnRecord = 2;
}

CJoy *PJoyForButton(int32_t btnk)
{
    const int32_t abtnk[] = {btnk};
    return PJoyNewWithMask(&g_usermgr, GetMainUserId(), kpriWarpJoy, abtnk, 1, nullptr, 0);
}

} // namespace

bool CWarpRequest::UpdateWaitForNetConnection()
{
    CNetSession &session = g_netsession;
    const int32_t stateConnection = session.GetConnectionState();
    if (stateConnection == kstateConnecting)
        return false;
    if (!session.m_aaddrPending.empty() && session.m_tickAddrPending != TICK_NEVER) {
        // An address that never resolves holds the warp for five seconds at most.
        if (TickGame() - session.m_tickAddrPending < kcTickAddressWait) {
            for (uint64_t addr : session.m_aaddrPending) {
                if (session.SlotForAddress(addr) == 0xff)
                    return false;
            }
        }
        session.m_tickAddrPending = TICK_NEVER;
    }
    if (stateConnection == kstateCoopClient) {
        if (m_grf & kgrfWarpCoopClient) {
            if (!session.m_fHostRecord || !session.m_wHostReady)
                return false;
            m_grf &= ~kgrfWarpHostWorldName;
        }
        if (m_grf & kgrfWarpSpawnRecord) {
            m_idSpawnRequest = session.m_idRequestCur;
            session.SendSpawnRecordRequest(m_grf, m_grf2, m_idSpawnRequest);
            m_tickRetry = TickOneSecondLater();
        } else {
            session.m_stateSpawnRecord = 1;
        }
    }
    return true;
}

bool CWarpRequest::UpdateWaitForTCSQuery()
{
    if (g_leaderboardstate.FQueryBusy()) {
        if (SecondsInState() < kdtQueryCancel)
            return false;
        g_leaderboardstate.CancelQuery();
    }
    // Only a co-op warp into the training is checked: a player who has been through it, or who
    // has unlocked a class, goes to the lobby instead (queued behind this warp).
    if (!(m_grf & kgrfWarpCoopMode) || (m_grf2 & kgrf2WarpNoTrainingCheck) ||
        !FAnyPathStartsWith(kHashSagewindTraining))
        return true;
    // The profile keeps no co-op progress records yet, so none can have an empty name.
    if (FIsReturningSagewindPlayer() || FAnySagewindClassUnlockFlag()) {
        TrainingCountEnsure();
        RequestSagewindWarp(kgrfWarpQueue, 0, 0);
    }
    return true;
}

bool CWarpRequest::UpdateWaitForNetworkPacks()
{
    if (!m_fAbort && !g_networkpacks.m_fSwitchedOff && g_networkpacks.m_state != CNetworkPacks::kstateIdle)
        return false;
    if (!g_gamestate.FIsSagewindMode())
        return true;
    CNetSession &session = g_netsession;
    const bool fStale = session.GetConnectionState() == kstateSession && !PNetConfigManager()->FIsFresh();
    if (!FHostContentDiffers(session) && !fStale)
        return true;
    // The peers' content cannot be played together: leave them, and say so unless a co-op warp
    // ran alone.
    const bool fHadPeers = session.m_grfPeer != 0;
    session.DisconnectAll("WaitForNetPack");
    TryStoryFollowUp();
    if (fHadPeers || !(m_grf & kgrfWarpCoopMode)) {
        CStr strMessage;
        GetGameText(&strMessage, ktextContentDiffers, nullptr, 0);
        PSystemDialogQueue()->PDialogPush(strMessage, CStr(), CStr())->Release();
    }
    return true;
}

bool CWarpRequest::FAnyPathStartsWith(uint64_t hashMission) const
{
    for (const SWarpTaskPath &entry : m_params.arypath) {
        if (entry.path.m_c > 0 && entry.path.m_ahash[0] == hashMission)
            return true;
    }
    return false;
}

void CWarpRequest::TryStoryFollowUp()
{
    if (FIsReturningSagewindPlayer()) {
        if (!FAnyPathStartsWith(kHashSagewindHub))
            RequestSagewindWarp(kgrfWarpQueue, 0, 0);
    } else if (!FAnyPathStartsWith(kHashSagewindTraining)) {
        RequestSagewindFirstWarp(kgrfWarpQueue, 0, 0);
    }
}

void CWarpRequest::OnFinishInstall()
{
    g_worldmgr.EnsureCurrentView();
    // The chunks the story's current tasks need; the title world and a warp that skips the
    // install wait need none.
    CAry<int32_t> arychunk;
    if (HashName(m_params.strWorldName.Psz()) != HashName(g_strTitleWorld.Psz()) &&
        !(m_grf & kgrfWarpCoopMode)) {
        CAry<const STaskInst *> arypinst;
        g_taskgraphmgr.CollectCurrentTasks(&arypinst);
        CAry<uint8_t> arybChunk;
        for (const STaskInst *pinst : arypinst)
            g_taskgraphmgr.ListBitIndices(pinst, &arybChunk);
        for (uint8_t bChunk : arybChunk)
            arychunk.Append(int32_t(bChunk));
    }
    g_installmgr.BeginWait(&g_installmgr.m_waitWarp, arychunk.C() ? &arychunk[0] : nullptr, arychunk.C(), 0.0f);
    ReleaseJoy();
    m_pjoy = PJoyForButton(kbtnkInstallCancel);
}

bool CWarpRequest::UpdateFinishInstall()
{
    float progress = 0.0f;
    int64_t cRemaining = 0;
    const int32_t stateWait = g_installmgr.QueryWait(&g_installmgr.m_waitWarp, &progress, &cRemaining);
    const bool fCoop = g_gamestate.FIsSagewindMode();
    if (stateWait != 1 && stateWait != 2) {
        if (m_params.strWorldName.Cch() && !PWorldCatalog()->PFindWorld(m_params.strWorldName.Psz())) {
            if (fCoop) {
                g_netsession.DisconnectAll("FinishInstall");
                m_fInstallAbandoned = 1;
            } else {
                // A missing title world would send every warp back here: it only ends.
                if (HashName(m_params.strWorldName.Psz()) != HashName(g_strTitleWorld.Psz()))
                    g_worldmgr.WarpForTitleWorld(0);
                SetState(WARPSTATE_Done);
                return true;
            }
        }
        SetState(m_fInstallAbandoned ? WARPSTATE_Done : WARPSTATE_FinishInstall + 1);
        return true;
    }
    if (fCoop) {
        g_netsession.DisconnectAll("FinishInstall");
        m_fInstallAbandoned = 1;
    }
    if (m_pmovieWarp && !m_pmovieWarp->FIsFinishedOrFailed())
        return false;
    m_grf |= kgrfWarpStopForUser;
    if (g_loadingpulse.m_state == CLoadingPulse::kstateHidden) {
        m_grfHold |= kholdCovered;
        g_loadingpulse.RequestShow();
    }
    if (g_loadingpulse.FShown() && m_pjoy && m_pjoy->FIsBtnkPressed(kbtnkInstallCancel, 0.0f)) {
        if (!m_fInstallAbandoned)
            g_worldmgr.WarpForTitleWorld(0);
        SetState(WARPSTATE_Done);
        return true;
    }
    if (cRemaining > kcRemainingStall && SecondsInState() > kdtInstallStall && !m_fStallReported) {
        m_fStallReported = 1;
        g_telemetry.LogEvent(0, "Pelagon", "HungAtInstall");
    }
    return false;
}

bool CWarpRequest::UpdateWaitForUserInput()
{
    if (m_pmovieWarp && !m_pmovieWarp->FIsFinishedOrFailed())
        return false;
    if (g_loadingpulse.m_state == CLoadingPulse::kstateHidden)
        g_loadingpulse.RequestShow();
    if (!m_pjoy || !m_pjoy->FIsBtnkPressed(kbtnkContinue, 0.0f))
        return false;
    if (g_gamestate.FIsSagewindMode())
        TryStoryFollowUp();
    g_usermgr.ReleaseMenuCapture();
    return true;
}

void CWarpRequest::RunCommunicationCheck(void *pvRequest)
{
    // With no platform account the communication is not restricted.
    static_cast<CWarpRequest *>(pvRequest)->m_fCoopChecksDone.store(1, std::memory_order_release);
}

bool CWarpRequest::UpdateWaitForNetPosition()
{
    CNetSession &session = g_netsession;
    if (session.GetConnectionState() == kstateCoopClient) {
        if (!session.m_fHostRecord)
            return false;
        if (!(m_grf & kgrfWarpCoopClient) && session.m_wHostReady == 0) {
            session.m_stateSpawnRecord = -1;
            SetState(WARPSTATE_Done);
            return true;
        }
        if (session.m_stateSpawnRecord == 1) {
            if (!session.m_fHostAnswer)
                return false;
            TakeHostSpawnRecord(&session);
        }
        if (session.m_stateSpawnRecord == 0) {
            // The host has not answered: ask again once a second of game time.
            if (TickGame() >= m_tickRetry) {
                session.SendSpawnRecordRequest(m_grf, m_grf2, m_idSpawnRequest);
                m_tickRetry = TickOneSecondLater();
            }
            if (!session.m_fHostAnswer)
                return false;
            TakeHostSpawnRecord(&session);
        }
        bool fZero = true;
        for (uint8_t b : session.m_abHostWorldId)
            fZero = fZero && b == 0;
        if (fZero)
            return false;
        session.NotifyHostWorldUsable();
    }
    if (m_grf & kgrfWarpFullReload)
        session.MarkWorldLoaded();
    SetState(WARPSTATE_WaitForNetPosition + 1);
    return true;
}
