#pragma once

// The time of day with sun, moon and wind. One global object; main thread.
class CTimeOfDay
{
public:
    // Per frame, before the world update.
    static void Tick();
    // Per frame.
    static void UpdateLights();
};
