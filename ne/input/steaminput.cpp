#include "ne/input/steaminput.h"

void SetupSteamInputActions()
{
    // Without the Steam client and the platform's action service there is no action to register.
}

void CreateSteamInputJoy()
{
    // Without Steam Input there is no Steam controller to read.
}
