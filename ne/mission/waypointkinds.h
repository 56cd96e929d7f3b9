#pragma once

#include <cstdint>

class CBasic;

// The waypoint tracker's per-kind settings, one row per waypoint kind (0..78). The game's
// scripts fill the rows through the waypoint-parameter natives; waypoints read them when their
// kind is set. Main thread.
constexpr int kcWaypointKind = 79;

struct SWaypointKindInfo
{
    // Tracked references (write them with SetTrackedRef): nulled when their object dies.
    CBasic *m_pbasicWaypoint = nullptr;       // the site hero destinations spawn their waypoint from
    CBasic *m_pbasicWorldMapMarker = nullptr; // the world-map marker's definition
    CBasic *m_pbasicMapIcon = nullptr;        // the map-icon marker's definition
    uint64_t m_hashCompassIcon = ~uint64_t(0);
    int32_t m_grfwaypticonEnabled = 0; // FWAYPTICON
    bool m_fIgnoreFogOfWar = false;
};

// The row of a waypoint kind; null outside 0..78.
SWaypointKindInfo *PWaypointKindInfo(int waypointk);
