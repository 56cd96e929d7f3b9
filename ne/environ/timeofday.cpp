#include "ne/environ/timeofday.h"

void CTimeOfDay::Tick()
{
    // Time of day runs from the world's environment, which no world has set up yet.
}

void CTimeOfDay::UpdateLights()
{
    // The sun, moon and directional lights are world objects; none is spawned yet.
}
