#include "ne/mission/recentmission.h"

SRecentMission g_recentmission;

void SRecentMission::Reset()
{
    *this = SRecentMission();
}
