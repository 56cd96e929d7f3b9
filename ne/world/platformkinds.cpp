#include "ne/world/platformkinds.h"

namespace {

constexpr int kcMissionKind = 34;

bool FMissionKindInRange(int kind)
{
    return kind >= 0 && kind < kcMissionKind;
}

} // namespace

const char *GetPlatformMaskName(int value)
{
    switch (value) {
    case 0:
        return "None";
    case 1:
        return "TB4";
    case 2:
        return "TB5";
    case 4:
        return "PC";
    case 7:
        return "All";
    default:
        return "<unknown value>";
    }
}

bool FMissionKindFlag(int kind)
{
    if (!FMissionKindInRange(kind))
        return false;
    return (kind >= 8 && kind <= 16) || (kind >= 20 && kind <= 22) || kind == 32;
}

int MissionKindValue(int kind)
{
    static constexpr int s_aValue[kcMissionKind] = {
        0,  111, 7, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
        59, 0,   0, 10, 10, 10, 63, 63, 63, 59, 59, 15, 63, 63, 63, 63, 11,
    };
    return FMissionKindInRange(kind) ? s_aValue[kind] : 0;
}

int MissionKindMarker(int kind)
{
    if (kind >= 0 && kind <= 2)
        return 12;
    if (kind >= 3 && kind <= 16)
        return kind + 10;
    if (kind == 19)
        return 28;
    if (kind == 30)
        return 66;
    return 11;
}
