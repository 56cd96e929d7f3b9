#pragma once

// Procedural growth instances scattered over terrain tiles on the GPU. Main thread.
class CLiveGrowthManager
{
public:
    // Start-up phase 2.
    static void Init();
};
