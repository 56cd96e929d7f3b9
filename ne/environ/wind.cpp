#include "ne/environ/wind.h"

void UpdateWind()
{
    // The gust maps scroll with the frame's render parameters, which no source sets yet.
}
