#pragma once

// Small lookups other subsystems call: the value names of the platform flag
// enum and three constant tables indexed by mission kind.

// "None", "TB4", "TB5", "PC", "All" for 0, 1, 2, 4, 7; "<unknown value>"
// for anything else, combinations included.
const char *GetPlatformMaskName(int value);

// Mission kinds run 0..33; any other kind answers the table's default.
bool FMissionKindFlag(int kind);
int MissionKindValue(int kind);
int MissionKindMarker(int kind);
