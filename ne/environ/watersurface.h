#pragma once

// Water surfaces that simulate splashes. Main thread.
class CWaterSurface
{
public:
    // Per frame while simulating.
    static void Update();
};
