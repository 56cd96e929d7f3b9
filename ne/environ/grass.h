#pragma once

// Grass generated on the GPU from the terrain. One static object; main thread.
class CGrass
{
public:
    // Start-up phase 2.
    static void Init();
    // Per frame, before the world update.
    static void FrameUpdate();
};
