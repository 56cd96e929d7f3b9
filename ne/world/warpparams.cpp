#include "ne/world/warpparams.h"

#include "ne/core/allocstack.h"
#include "ne/core/ptrset.h"
#include "ne/core/scratchary.h"
#include "ne/traverse/usablepoint.h"

#include <cmath>
#include <strings.h>

namespace {

bool FRowSet(const SXform &xf)
{
    return xf.row[0].x != 0.0f || xf.row[0].y != 0.0f || xf.row[0].z != 0.0f;
}

template <class T> void CopyExact(CAry<T> *paryDst, const CAry<T> &arySrc)
{
    paryDst->SetCapacity(arySrc.C());
    for (const T &t : arySrc)
        paryDst->Append(t);
}

constexpr float kdUsableSearch = 200.0f;

float Dist(const SVec4 &a, const SVec4 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

SWarpUsableResult::~SWarpUsableResult()
{
    SetTrackedRef(&pbasicOwner, nullptr);
}

SWarpParams::SWarpParams() = default;

SWarpParams::SWarpParams(const SWarpParams &params)
    : xfView(params.xfView), xfArrival(params.xfArrival), arrivalMode(params.arrivalMode),
      iArrivalItem(params.iArrivalItem), xfHorse(params.xfHorse), vecHorseSpare(params.vecHorseSpare),
      nReserved1(params.nReserved1), strDestination(params.strDestination), strSprigName(params.strSprigName),
      strWorldName(params.strWorldName), fViewFocus(params.fViewFocus),
      hashTrackedMission(params.hashTrackedMission), fTrackGivenMission(params.fTrackGivenMission),
      bArrival(params.bArrival), iReload(params.iReload), strReload(params.strReload),
      groundSnap(params.groundSnap), usable(params.usable), strReserved(params.strReserved),
      nReserved2(params.nReserved2), viewResetLevel(params.viewResetLevel), vecViewReset(params.vecViewReset),
      nReserved3(params.nReserved3), flReserved(params.flReserved)
{
    // Each copy owns buffers of exactly the source's count.
    CopyExact(&arypath, params.arypath);
    CopyExact(&arypath2, params.arypath2);
}

SWarpParams::~SWarpParams() = default;

void SWarpParams::AddTaskPath(const STaskPath &path, int32_t value)
{
    arypath.Append(SWarpTaskPath{path, value});
}

void SWarpParams::ClearTaskPaths()
{
    arypath.Free();
}

void SWarpParams::AddTaskPath2(const STaskPath &path, int64_t value)
{
    arypath2.Append(SWarpTaskPath2{path, value});
}

void SWarpParams::ClearTaskPaths2()
{
    arypath2.Free();
}

void SWarpParams::SetDestinationName(const CStr &str)
{
    if (str.Cch() == 0 || strcasecmp(str.Psz(), "<unnamed>") == 0) {
        strDestination = CStr();
        return;
    }
    strDestination = str;
}

bool SWarpParams::FHasTaskPathStartingWith(uint64_t hash) const
{
    for (const SWarpTaskPath &entry : arypath) {
        if (entry.path.m_c != 0 && entry.path.m_ahash[0] == hash)
            return true;
    }
    return false;
}

bool SWarpParams::FHasViewFrame() const
{
    return FRowSet(xfView);
}

bool SWarpParams::FHasArrivalTransform() const
{
    return FRowSet(xfArrival);
}

bool SWarpParams::FHasHorseTransform() const
{
    return FRowSet(xfHorse);
}

bool SWarpParams::FindArrivalUsable(SWarpUsableResult *presult, SVec4 *pposWorld) const
{
    const SWarpUsableQuery &query = usable;
    if (query.grfKind == 0)
        return false;
    const SVec4 off = TraversalKindOffsetGet(query.grfKind);
    const SXform &xf = xfArrival;
    const SVec4 posSearch = {
        xf.row[3].x + off.x * xf.row[0].x + off.y * xf.row[1].x + off.z * xf.row[2].x,
        xf.row[3].y + off.x * xf.row[0].y + off.y * xf.row[1].y + off.z * xf.row[2].y,
        xf.row[3].z + off.x * xf.row[0].z + off.y * xf.row[1].z + off.z * xf.row[2].z, 1.0f};
    const float dCapQuery = query.bSelector ? query.aflPreset[0] : query.flCap;
    const float dCap = dCapQuery < 0.0f ? 0.0f : dCapQuery;
    const bool fWantTaken = query.bSelector != 0;

    CAllocStackFrame frame;
    CScratchAry<SParkourCandidate> arycand;
    SParkourQuery::CandidatesCollect(
        SVec4{posSearch.x - kdUsableSearch, posSearch.y - kdUsableSearch, posSearch.z - kdUsableSearch, 1.0f},
        SVec4{posSearch.x + kdUsableSearch, posSearch.y + kdUsableSearch, posSearch.z + kdUsableSearch, 1.0f},
        &arycand);
    const SParkourCandidate *pbest = nullptr;
    float dBest = 0.0f;
    for (const SParkourCandidate &cand : arycand) {
        const STraversalUsable *pusable = cand.pusable;
        const bool fTaken = !cand.pbasicOwner || pusable->fTaken;
        if (fTaken != fWantTaken)
            continue;
        const float d = Dist(pusable->pos, posSearch);
        if ((pusable->kind == 1 || pusable->kind == 2) && d > std::fmin(pusable->dReach, dCap))
            continue;
        if (cand.pbasicOwner && !(pusable->grfOwnerUsable & query.grfKind & pusable->grfKind))
            continue;
        // On a tie the first found stays.
        if (!pbest || d < dBest) {
            pbest = &cand;
            dBest = d;
        }
    }
    if (pbest) {
        SetTrackedRef(&presult->pbasicOwner, pbest->pbasicOwner);
        presult->pbasicObject = pbest->pusable->pbasicObject;
        presult->iPoint = pbest->pusable->iPoint;
        presult->grf = pbest->pusable->grfKind;
        if (query.bSelector) {
            presult->aflPreset[0] = query.aflPreset[0];
            presult->aflPreset[1] = query.aflPreset[1];
            presult->nPreset = query.nPreset;
            presult->nPreset2 = query.nPreset2;
        }
        *pposWorld = pbest->pusable->pos;
    }
    ReleaseScratchLinkArray(&arycand);
    return pbest != nullptr;
}
