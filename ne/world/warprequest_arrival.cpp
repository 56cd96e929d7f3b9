#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/coop/netsession.h"
#include "ne/environ/environment.h"
#include "ne/environ/terrain.h"
#include "ne/file/packpager.h"
#include "ne/horse/horse.h"
#include "ne/horse/mountmgr.h"
#include "ne/object/so.h"
#include "ne/online/safespawntable.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/castlist.h"
#include "ne/world/warparrival.h"
#include "ne/world/worldmgr.h"

#include <cmath>
#include <limits>

// Where a warp puts the hero: the choice of the arrival and the placement.

namespace {

constexpr float kdzViewAboveArrival = 200.0f;
constexpr uint64_t kgrfPackGroupsRegion = 0x1f000000ull;
constexpr int32_t kArrivalModeRiding = 2;
constexpr int32_t kMountResetArrival = 3;
constexpr int32_t kDeathStateDead = 3;
constexpr int32_t kabilityOwnHorse = 28;
constexpr float kdHorseBeside = 100.0f;
constexpr int32_t kstateCoopClient = 5;

SXform XformIdentityAt(const SVec4 &pos)
{
    SXform xf = {};
    xf.row[0] = SVec4{1, 0, 0, 0};
    xf.row[1] = SVec4{0, 1, 0, 0};
    xf.row[2] = SVec4{0, 0, 1, 0};
    xf.row[3] = SVec4{pos.x, pos.y, pos.z, 1};
    return xf;
}

SXform XformYawAt(float yaw, const SVec4 &pos)
{
    SXform xf = XformIdentityAt(pos);
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    xf.row[0] = SVec4{c, s, 0, 0};
    xf.row[1] = SVec4{-s, c, 0, 0};
    return xf;
}

void SetSingleRecord(SSpawnRecordList *pout, const SXform &xf, int32_t mode, uint8_t bArrival)
{
    pout->c = 1;
    pout->arec[0] = SArrivalSpawnRecord{};
    pout->arec[0].xf = xf;
    pout->arec[0].mode = mode;
    pout->arec[0].bArrival = bArrival;
}

// The rotation turned about z only: its x axis laid flat, z straight up.
SXform XformUntilted(const SXform &xf)
{
    SXform xfFlat = xf;
    float x = xf.row[0].x, y = xf.row[0].y;
    float len = std::sqrt(x * x + y * y);
    if (len <= 0.0f) {
        x = 1.0f;
        y = 0.0f;
        len = 1.0f;
    }
    xfFlat.row[0] = SVec4{x / len, y / len, 0, 0};
    xfFlat.row[1] = SVec4{-y / len, x / len, 0, 0};
    xfFlat.row[2] = SVec4{0, 0, 1, 0};
    return xfFlat;
}

// Sets the object's world matrix and stops it moving.
void PlaceAt(CSo *pso, const SXform &xf)
{
    pso->SetWorldMatrix(xf);
    pso->m_vel = pso->m_angvel = pso->m_velNext = pso->m_angvelNext = SVec4{0, 0, 0, 0};
}

CHorse *PHorseOf(CLo *plo)
{
    return plo && plo->ClassId() == kcidHorse ? static_cast<CHorse *>(plo) : nullptr;
}

float DistSq(const SVec4 &a, const SVec4 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

void ChooseArrivalSpawn(const SVec4 &posRef, uint32_t grfSearch, const SArrivalSources &sources,
                        SSpawnRecordList *pout)
{
    const SArrivalCandidate *pbest = nullptr;
    for (int i = 0; i < sources.ccand; ++i) {
        const SArrivalCandidate &cand = sources.acand[i];
        if (cand.records.c <= 0)
            continue;
        if (!pbest || cand.bPriority > pbest->bPriority ||
            (cand.bPriority == pbest->bPriority && cand.distance < pbest->distance))
            pbest = &cand;
    }
    if (pbest && sources.fForced) {
        CopySpawnRecord(pout, pbest->records);
        return;
    }
    const bool fFallback = sources.fFallback && !(grfSearch & kgrfSpawnSearchNoFallback);
    if (fFallback && (grfSearch & kgrfSpawnSearchFallbackFirst)) {
        SetSingleRecord(pout, sources.xfFallback, 0, 0);
        return;
    }
    if (!pbest && !sources.fSaved && !fFallback) {
        const SXform xf = sources.pxfHeroSite ? *sources.pxfHeroSite
                          : sources.pxfHero   ? *sources.pxfHero
                                              : XformIdentityAt(SVec4{0, 0, 0, 1});
        SetSingleRecord(pout, xf, 0, 1);
        return;
    }
    float d = pbest ? pbest->distance : std::numeric_limits<float>::infinity();
    bool fSavedWins = false;
    if (sources.fSaved) {
        const float dSavedSq = DistSq(sources.posSaved, posRef);
        if (!pbest || dSavedSq < d * d) {
            fSavedWins = true;
            d = std::sqrt(dSavedSq);
        }
    }
    if (!fFallback || d < sources.dFallback) {
        if (fSavedWins) {
            SetSingleRecord(pout, XformYawAt(sources.yawSaved, sources.posSaved),
                            sources.modeSaved == -1 ? 0 : sources.modeSaved, sources.bSaved);
            return;
        }
        if (pbest) {
            CopySpawnRecord(pout, pbest->records);
            return;
        }
    }
    SetSingleRecord(pout, sources.xfFallback, 0, 0);
}

void DefaultArrivalView(const SXform &xfArrival, bool fHero, SXform *pxfView)
{
    if (fHero) {
        *pxfView = xfArrival;
        pxfView->row[3] = SVec4{xfArrival.row[3].x, xfArrival.row[3].y, xfArrival.row[3].z + kdzViewAboveArrival, 1};
        return;
    }
    SXform::FromForwardZUp(*pxfView, SVec4{-2000.0f, 0.0f, -500.0f, 0.0f});
    pxfView->row[3] = SVec4{2000.0f, 0.0f, 500.0f, 1.0f};
}

void CWarpRequest::ChooseArrivalFromSaves(SSpawnRecordList *plist) const
{
    const bool fCoopMode = g_gamestate.FIsSagewindMode();
    uint32_t grfSearch = 0;
    if (fCoopMode || (m_grf2 & kgrf2WarpRunState5))
        grfSearch |= kgrfSpawnSearchLimited;
    if (fCoopMode)
        grfSearch |= kgrfSpawnSearchCoop;
    if (m_grf2 & kgrf2WarpSafeSpawnFirst)
        grfSearch |= kgrfSpawnSearchFallbackFirst;
    if (m_grf2 & kgrf2WarpNoSafeSpawn)
        grfSearch |= kgrfSpawnSearchNoFallback;

    SArrivalSources sources;
    const SSaveSlot *pslot = g_gamestate.PSlot();
    SVec4 posRef = {0, 0, 0, 1};
    if (g_worldmgr.m_fForcedSpawn)
        posRef = g_worldmgr.m_posForcedSpawn;
    else if (pslot && pslot->m_ringPos.m_c > 0 && !fCoopMode) {
        const SRingPosEntry &entry = pslot->m_ringPos.m_aentry[pslot->m_ringPos.m_iHead];
        posRef = SVec4{entry.m_av[0], entry.m_av[1], entry.m_av[2], 1};
    }
    SRingPosEntry entrySaved;
    if (!g_worldmgr.FIsTitleWorld() && g_gamestate.FFindRespawnPosition(&entrySaved)) {
        sources.fSaved = true;
        sources.posSaved = SVec4{entrySaved.m_av[0], entrySaved.m_av[1], entrySaved.m_av[2], 1};
        sources.yawSaved = entrySaved.m_av[3];
        sources.modeSaved = entrySaved.m_i;
        sources.bSaved = entrySaved.m_f;
    }
    // No task carries spawn-point candidates of its own yet; the safe places are the fallback.
    sources.fFallback = g_safespawntable.FindNear(posRef, &sources.xfFallback, &sources.dFallback);
    SXform xfHero;
    if (g_pHero && FIsSo(g_pHero)) {
        xfHero = XformIdentityAt(static_cast<CSo *>(g_pHero)->GetPosWorld());
        sources.pxfHero = &xfHero;
    }
    ChooseArrivalSpawn(posRef, grfSearch, sources, plist);
}

void CWarpRequest::OnLoadRegion()
{
    SWarpParams &params = m_params;
    if (params.groundSnap == -1)
        params.groundSnap = params.FHasArrivalTransform() || params.usable.grfKind != 0 ? 0 : 1;

    SSpawnRecordList list;
    int32_t iRespawn = -1;
    uint8_t fRespawn = 0;
    if (params.FHasArrivalTransform()) {
        SetSingleRecord(&list, params.xfArrival, params.arrivalMode, params.bArrival);
    } else if (params.FHasViewFrame()) {
        SetSingleRecord(&list, XformIdentityAt(params.xfView.row[3]), params.arrivalMode, params.bArrival);
    } else if (g_netsession.GetConnectionState() == kstateCoopClient) {
        // A co-op client arrives where the host placed it, on the ground.
        list.c = 1;
        list.arec[0] = g_netsession.m_recArrival;
        params.groundSnap = 1;
        g_netsession.m_stateSpawnRecord = -1;
    } else if (float axf[4][3]; g_gamestate.FGetRespawn(axf, &iRespawn, &fRespawn)) {
        // The arrival a restart at an object left for this warp.
        SXform xf = {};
        for (int row = 0; row < 4; ++row)
            xf.row[row] = SVec4{axf[row][0], axf[row][1], axf[row][2], row == 3 ? 1.0f : 0.0f};
        SetSingleRecord(&list, xf, iRespawn, params.bArrival);
    } else {
        ChooseArrivalFromSaves(&list);
    }
    CopySpawnRecord(&m_spawnlist, list);
    const SArrivalSpawnRecord &rec = m_spawnlist.arec[0];
    params.xfArrival = rec.xf;
    params.arrivalMode = rec.mode;
    params.iArrivalItem = rec.iItem;
    params.bArrival = rec.bArrival;
    SetViewReset(rec.fMounted ? 2 : 1, SVec4{0, rec.flView2, rec.flView1, rec.flView1});
    g_gamestate.ClearRespawn();
    // A host or a player alone keeps its own arrival where a client keeps the one it was given.
    if (g_netsession.GetConnectionState() != kstateCoopClient)
        g_netsession.m_recArrival = rec;

    m_fCoopEventsFlushed = 1;
    // Held co-op events go out newest first; without a session there is no one to hear them.
    while (SDeferredCoopEvent *pev = m_pevDeferred) {
        m_pevDeferred = pev->pNext;
        delete pev;
    }
    m_cevDeferred = 0;

    if (!params.FHasViewFrame())
        DefaultArrivalView(params.xfArrival, g_pHero != nullptr, &params.xfView);
    const float posArrival[3] = {params.xfArrival.row[3].x, params.xfArrival.row[3].y, params.xfArrival.row[3].z};
    g_gamestate.StoreArrival(posArrival, std::atan2(params.xfView.row[0].y, params.xfView.row[0].x), params.arrivalMode,
                             params.bArrival != 0);

    const SVec4 &posFocus = params.fViewFocus ? params.xfView.row[3] : params.xfArrival.row[3];
    m_idRegion = g_environment.RegionAt(posFocus);

    ReleasePackBits(kgrfPackGroupsRegion);
    GiveBackWarpCounter();
    g_packpager.Update();
}

namespace {

// Where the probe below the point meets the ground; false when nothing is below.
bool FGroundBelow(const SVec4 &pos, float *pzHit)
{
    return g_worldmgr.m_xp.CastVerticalProbe(pos, -std::numeric_limits<float>::max(),
                                             std::numeric_limits<float>::max(), pzHit, 1) > 0;
}

} // namespace

void CWarpRequest::PlaceHeroHorse(CStep *pstepHero)
{
    const SWarpParams &params = m_params;
    CMountManager *pmountmgr = pstepHero->PMountManager();
    if (params.arrivalMode != kArrivalModeRiding && !params.FHasHorseTransform()) {
        pmountmgr->Reset(kMountResetArrival);
        return;
    }
    CHorse *phorse = PHorseOf(pstepHero->FIsRiding() ? pstepHero->m_pstepMount : nullptr);
    if (!phorse && pmountmgr->PMount() && pmountmgr->PMount()->m_deathState != kDeathStateDead)
        phorse = pmountmgr->PMount();
    if (!phorse && g_pfnFHeroHasAbility && g_pfnFHeroHasAbility(kabilityOwnHorse) && g_pActiveCastList)
        phorse = PHorseOf(g_pActiveCastList->PEnsureHorseForStep(pstepHero, 0));
    if (!phorse)
        return;
    SXform xfHorse;
    if (params.FHasHorseTransform()) {
        xfHorse = XformUntilted(params.xfHorse);
    } else {
        // Beside the hero, facing the way the hero arrives.
        const SXform &xfArrival = params.xfArrival;
        xfHorse = XformUntilted(xfArrival);
        const SVec4 &pos = xfArrival.row[3];
        const SVec4 &axisY = xfArrival.row[1];
        xfHorse.row[3] = SVec4{pos.x + kdHorseBeside * axisY.x, pos.y + kdHorseBeside * axisY.y,
                               pos.z + kdHorseBeside * axisY.z, 1};
    }
    float zHit = 0.0f;
    if (params.groundSnap == 1 && FGroundBelow(xfHorse.row[3], &zHit))
        xfHorse.row[3].z = zHit;
    PlaceAt(phorse, xfHorse);
    phorse->RequestAdd();
    phorse->MarkSolvedThisFrame();
    if (params.arrivalMode == kArrivalModeRiding)
        SetHorseRider(phorse, pstepHero);
    else
        pmountmgr->FClaimHorse(phorse);
}

void CWarpRequest::OnSetTransforms()
{
    SWarpParams &params = m_params;
    SXform &xfArrival = params.xfArrival;
    SXform &xfView = params.xfView;
    g_worldmgr.m_xp.RefitTree();
    if (m_dBackOff > 0.0f) {
        const SVec4 &axis = xfArrival.row[0];
        const SVec4 &pos = xfArrival.row[3];
        xfArrival.row[3] = SVec4{pos.x - m_dBackOff * axis.x, pos.y - m_dBackOff * axis.y, pos.z - m_dBackOff * axis.z, 1};
        const SVec4 &posNew = xfArrival.row[3];
        xfView.row[3] = SVec4{posNew.x - m_dBackOff * axis.x, posNew.y - m_dBackOff * axis.y,
                              posNew.z - m_dBackOff * axis.z, 1};
    }
    if (params.groundSnap == 1) {
        float zHit = 0.0f;
        const SVec4 &pos = xfArrival.row[3];
        if (FGroundBelow(pos, &zHit)) {
            const float dz = zHit - pos.z;
            xfArrival.row[3].z = zHit;
            xfView.row[3] = SVec4{xfView.row[3].x, xfView.row[3].y, xfView.row[3].z + dz, 1};
        }
    }
    if (g_pHero && FIsSo(g_pHero))
        PlaceAt(static_cast<CSo *>(g_pHero), xfArrival);
    if (g_pHero && FClassIdIsA(g_pHero->ClassId(), kcidStep))
        PlaceHeroHorse(static_cast<CStep *>(g_pHero));
    g_worldmgr.EnsureCurrentView();
    if (CView *pview = g_worldmgr.PCurrentView())
        pview->SetWorldMatrix(xfView);
    if (params.usable.grfKind != 0) {
        // The hero's skill layer takes up the usable once it exists; the search runs already.
        SWarpUsableResult result;
        SVec4 posUsable;
        params.FindArrivalUsable(&result, &posUsable);
    }
}
