#pragma once

// The list of items that culling tests each frame. Main thread.
class CCullItemList
{
public:
    // Start-up phase 2.
    static void Init();
    // Per frame, after the frame flip.
    static void Update();
};
