#include "ne/world/warpparams.h"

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

} // namespace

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
