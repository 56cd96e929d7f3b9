#pragma once

// Blood stamped on characters. One global record; main thread.
class CDynamicBlood
{
public:
    // Start-up phase 2.
    static void Init();
    // Per frame.
    static void Update();
};
