#pragma once

// Surface wetness, rain ripples and z-up snow. One static instance; main thread.
class CWetnessRenderer
{
public:
    // Start-up phase 2.
    static void Init();
    // Per frame.
    static void Tick();
};
