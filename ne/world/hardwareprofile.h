#pragma once

// The machine's hardware profile as the world uses it. So far only the frame's call.
class CHardwareProfile
{
public:
    // Per frame; main thread.
    static void Update();
};
