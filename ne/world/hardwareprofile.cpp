#include "ne/world/hardwareprofile.h"

void CHardwareProfile::Update()
{
    // No profile has been measured yet, so nothing is refreshed.
}
