#include "ne/mission/waypointkinds.h"

namespace {

SWaypointKindInfo g_awaypointkindinfo[kcWaypointKind];

} // namespace

SWaypointKindInfo *PWaypointKindInfo(int waypointk)
{
    if (waypointk < 0 || waypointk >= kcWaypointKind)
        return nullptr;
    return &g_awaypointkindinfo[waypointk];
}
