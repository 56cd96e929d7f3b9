#include "ne/sound/hapticsoutput.h"

namespace {

int32_t s_deviceHaptics = -1;
int32_t s_userIdMainPad = -1;

} // namespace

void AddHapticsOutput(int32_t device)
{
    s_deviceHaptics = device;
}

void RemoveHapticsOutput()
{
    s_deviceHaptics = -1;
}

int32_t HapticsOutputDevice()
{
    return s_deviceHaptics;
}

void NotifyMainPadChanged(int32_t userId)
{
    s_userIdMainPad = userId;
}

int32_t MainPadUserId()
{
    return s_userIdMainPad;
}
