#pragma once

// The material texture slots that effects bind by index. Main thread.
class CMaterialTextureSet
{
public:
    // Start-up phase 2.
    static void Init();
    // Per frame.
    static void Update();
};
