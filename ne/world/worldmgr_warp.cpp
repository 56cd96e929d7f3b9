#include "extern/qvapp/Src/qvlog.h"
#include "ne/coop/netsession.h"
#include "ne/core/hashname.h"
#include "ne/file/packset.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/object/so.h"
#include "ne/profile/playerprofile.h"
#include "ne/scene/loadingpulse.h"
#include "ne/sound/soundstatepusher.h"
#include "ne/sound/worldsound.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

#include <cassert>
#include <cstring>

// Requesting warps and the questions other areas ask about the live one.

namespace {

constexpr int32_t kstateCoopClient = 5;
constexpr uint32_t kgrfUnloadOnly = 0x30; // fade out and back at once
constexpr uint32_t kidEventLoadingSound = 1339876144;
constexpr uint64_t khashLoadingSoundGroup = 884382085;
constexpr uint64_t khashLoadingSoundState = 0xf3c33a07;

} // namespace

bool CWorldManager::RequestWarp(const SWarpParams &params, const SWarpOptions &options)
{
    if (!m_apwproc.FEmpty() && params.iReload == -1 && !(options.grf & kgrfWarpQueue))
        return false;
    if (g_netsession.GetConnectionState() == kstateCoopClient && !(options.grf & kgrfWarpKeepPeers))
        g_netsession.DisconnectAll("RequestWarp");
    CWarpRequest *preq = new CWarpRequest(params, options);
    if (options.grf & kgrfWarpQueue) {
        m_apwproc.AppendPtr(preq);
        return true;
    }
    return FCanStartProcess(preq);
}

namespace {

void ClearWarpBusy(CBasic *pbasicLink, int64_t)
{
    // The object may have died meanwhile: the link is null then.
    if (CXo *pxo = PXo(static_cast<CLo *>(pbasicLink)))
        pxo->m_fWarpBusy = 0;
}

} // namespace

bool CWorldManager::RequestWarpToObject(CXo *pxo, int32_t grf)
{
    if (pxo->m_fWarpBusy)
        return false;
    pxo->m_fWarpBusy = 1;
    SWarpParams params;
    pxo->GetMatWorldCached(params.xfArrival);
    params.xfView = params.xfArrival;
    params.xfView.row[3].z += 200.0f;
    params.xfView.row[3].w = 1.0f;
    params.strSprigName = CurrentPackageName();
    params.strWorldName = m_recWorld.strName;
    SWarpOptions options;
    options.pfnCallback = ClearWarpBusy;
    options.pbasicLink = pxo;
    options.arg = grf;
    options.grf = uint32_t(grf);
    if (RequestWarp(params, options))
        return true;
    pxo->m_fWarpBusy = 0;
    return false;
}

void CWorldManager::RequestUnloadWorld()
{
    if (m_recWorld.strName.Cch() == 0 && m_recPackage.strName.Cch() == 0)
        return;
    SWarpParams params;
    SWarpOptions options;
    options.grf = kgrfUnloadOnly;
    CWarpRequest *preq = new CWarpRequest(params, options);
    preq->m_fUnloadOnly = 1;
    FCanStartProcess(preq);
}

bool CWorldManager::FAnyQueuedProcessWithFlags(uint32_t grf) const
{
    for (const CWorldProcess *pwproc : m_apwproc) {
        if (pwproc->m_priority == 0 && (static_cast<const CWarpRequest *>(pwproc)->m_grf & grf))
            return true;
    }
    return false;
}

CWarpRequest *CWorldManager::PLiveWarp() const
{
    // Every priority-0 process is a warp request.
    if (!m_pwprocCur || m_pwprocCur->m_priority != 0)
        return nullptr;
    return static_cast<CWarpRequest *>(m_pwprocCur);
}

bool CWorldManager::FIsWarpBusy() const
{
    const CWarpRequest *preq = PLiveWarp();
    return preq && preq->m_state >= WARPSTATE_UnloadStart && preq->m_state <= WARPSTATE_SetTransforms;
}

bool CWorldManager::FIsWarpLoading() const
{
    const CWarpRequest *preq = PLiveWarp();
    return preq && preq->m_state >= WARPSTATE_WaitForNetConnection && preq->m_state <= WARPSTATE_Settle;
}

bool CWorldManager::FIsWarpUnloading() const
{
    const CWarpRequest *preq = PLiveWarp();
    return preq && preq->m_state >= WARPSTATE_UnloadStart && preq->m_state <= WARPSTATE_UnloadRestWorld;
}

uint32_t CWorldManager::GetWarpFlags() const
{
    const CWarpRequest *preq = PLiveWarp();
    return preq ? preq->m_grf : 0;
}

uint32_t CWorldManager::GetWarpFlags2() const
{
    const CWarpRequest *preq = PLiveWarp();
    return preq ? preq->m_grf2 : 0;
}

bool CWorldManager::FIsWarpPastSpawn() const
{
    const CWarpRequest *preq = PLiveWarp();
    return preq && preq->m_state >= WARPSTATE_LoadRegion;
}

bool CWorldManager::FIsWarpPastUnload() const
{
    const CWarpRequest *preq = PLiveWarp();
    return preq && preq->m_state > WARPSTATE_UnloadRestWorld;
}

bool CWorldManager::FIsWarpPastUserInput() const
{
    const CWarpRequest *preq = PLiveWarp();
    return preq && preq->m_state > WARPSTATE_WaitForUserInput;
}

bool CWorldManager::FIsWarpWaitingForUser() const
{
    const CWarpRequest *preq = PLiveWarp();
    return preq && preq->m_state == WARPSTATE_WaitForUserInput;
}

CMovie *CWorldManager::GetWarpMovie() const
{
    const CWarpRequest *preq = PLiveWarp();
    return preq ? preq->m_pmovieWarp : nullptr;
}

uint8_t CWorldManager::GetWarpArrivalByte() const
{
    const CWarpRequest *preq = PLiveWarp();
    assert(preq && "the arrival byte is asked for only while a warp is live");
    if (!preq) {
        qv::LogChannel("World", "GetWarpArrivalByte: no live warp\n");
        return 1;
    }
    return preq->m_params.bArrival;
}

int64_t CWorldManager::GetWarpWorldNameHash() const
{
    const CWarpRequest *preq = PLiveWarp();
    if (!preq || preq->m_params.strWorldName.Cch() == 0)
        return -1;
    return HashName(preq->m_params.strWorldName.Psz());
}

int32_t CWorldManager::GetCoopJoinState() const
{
    constexpr int32_t kstateConnecting = 4;
    const CPackManifest *pmanifest = g_packset.m_pmanifest;
    const bool fSameContent = g_netsession.m_fHostRecord && pmanifest &&
                              std::memcmp(g_netsession.m_abHostContentId, pmanifest->m_abContentId,
                                          sizeof(pmanifest->m_abContentId)) == 0;
    const CWorldProcess *pwproc = m_pwprocCur;
    if (pwproc && pwproc->m_priority != 0)
        return 0;
    const CWarpRequest *preq = static_cast<const CWarpRequest *>(pwproc);
    if (!preq || !(preq->m_grf & kgrfWarpFullReload))
        return fSameContent ? 1 : 0;
    int32_t state = fSameContent && preq->m_state >= WARPSTATE_WaitForClientsReady ? 1 : 0;
    if ((preq->m_grf & kgrfWarpCoopClient) && preq->m_state == WARPSTATE_WaitForNetConnection &&
        g_netsession.GetConnectionState() == kstateConnecting)
        state += 2;
    return state;
}

uint32_t CWorldManager::GetWarpDeferState() const
{
    const CWarpRequest *preq = PLiveWarp();
    if (!preq || !(preq->m_grfHold & kholdFaded))
        return 0;
    return m_fCinematicPlaying ? 1 : 2;
}

void CWorldManager::PushWarpLoadingSound()
{
    CWarpRequest *preq = PLiveWarp();
    if (!preq)
        return;
    PostGlobalSoundEvent(kidEventLoadingSound);
    CBasic **ppbasicPusher = reinterpret_cast<CBasic **>(&preq->m_ppusherLoading);
    DropObjectRef(ppbasicPusher);
    TakeObjectRef(ppbasicPusher, new CSoundStatePusher(khashLoadingSoundGroup, khashLoadingSoundState, 0));
    preq->m_grfHold |= kholdLoadingSound;
    if (preq->m_state <= WARPSTATE_WaitForUserInput && (preq->m_grfHold & kholdCovered))
        g_loadingpulse.RequestShow();
}

int32_t CWorldManager::QueueCoopEventDuringWarp(const void *pvEvent, uint32_t grf, int32_t value, uint32_t idTarget,
                                                int32_t a, int32_t b)
{
    CWarpRequest *preq = PLiveWarp();
    if (!preq || preq->m_fCoopEventsFlushed)
        return kcoopevDelivered; // delivered to its target at once
    if (!(grf & 0x8000) && (preq->m_grf & kgrfWarpFullReload) && preq->m_state < WARPSTATE_LoadPackManifest)
        return kcoopevDropped;
    if (preq->m_cevDeferred >= CWarpRequest::kcevDeferredMax) {
        // A flood of early events must not grow without bound: the overflow is dropped and counted.
        ++preq->m_cevDropped;
        return kcoopevDropped;
    }
    SDeferredCoopEvent *pev = new SDeferredCoopEvent{};
    std::memcpy(pev->abEvent, pvEvent, sizeof(pev->abEvent));
    pev->grf = grf;
    pev->value = value;
    pev->idTarget = idTarget;
    pev->a = a;
    pev->b = b;
    pev->pNext = preq->m_pevDeferred;
    preq->m_pevDeferred = pev;
    ++preq->m_cevDeferred;
    return kcoopevHeld;
}

const STaskNode *CWorldManager::GetWarpMission() const
{
    CWarpRequest *preq = PLiveWarp();
    const CTaskGraphMgr &taskgraph = g_taskgraphmgr;
    if (!preq || taskgraph.m_cLoad < 1)
        return nullptr;
    // Markers and guidance ask every frame; the walk runs again only after the graph changed.
    const int32_t stamp = taskgraph.ChangeStamp();
    if (preq->m_stampMissionCache == stamp)
        return preq->m_pnodeMissionCache;
    const STaskNode *pnodeFound = nullptr;
    for (const SWarpTaskPath &entry : preq->m_params.arypath) {
        if (const STaskInst *pinst = taskgraph.PTaskInstByPath(entry.path, nullptr, 1)) {
            pnodeFound = taskgraph.PNearestLiveNode(pinst);
        } else {
            const STaskNode *pnode = taskgraph.PTaskNodeByPath(entry.path);
            pnodeFound = pnode && !taskgraph.FHasLiveLink(pnode) ? pnode : nullptr;
        }
        if (pnodeFound)
            break;
    }
    preq->m_pnodeMissionCache = pnodeFound;
    preq->m_stampMissionCache = stamp;
    return pnodeFound;
}

int64_t CWorldManager::GetWarpMissionId() const
{
    if (!PLiveWarp())
        return -1;
    if (const STaskNode *pnode = GetWarpMission())
        return int64_t(pnode->m_hash);
    const CNetSession *psession = PNetSession();
    if (psession && psession->GetConnectionState() == kstateCoopClient)
        return psession->m_idHostMission;
    return -1;
}

bool CWorldManager::GetWarpDestination(SWarpDestination *pdest) const
{
    const CWarpRequest *preq = PLiveWarp();
    if (!preq || preq->m_state == WARPSTATE_Pending)
        return false;
    pdest->fLoading = preq->m_state > WARPSTATE_FinishInstall;
    // A teleport does not tell where it goes until it knows it can get there.
    if (!pdest->fLoading && (preq->m_grf & kgrfWarpTeleport))
        return false;
    pdest->fHasArrival = preq->m_params.FHasArrivalTransform();
    pdest->xfArrival = preq->m_params.xfArrival;
    pdest->arrivalMode = preq->m_params.arrivalMode;
    pdest->strSprigName = preq->m_params.strSprigName;
    pdest->strWorldName = preq->m_params.strWorldName;
    pdest->idMission = GetWarpMissionId();
    const uint8_t gamemode = preq->GetStoryGameMode();
    pdest->gamemode = gamemode != kGamemodeNone ? gamemode : g_gamestate.m_gamemodePending;
    return true;
}
