#pragma once

// Volumetric clouds. One static instance; main thread.
class CCloudsRenderer
{
public:
    // Start-up phase 2.
    static void Init();
    // Per frame.
    static void Tick();
};
