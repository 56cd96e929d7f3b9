#pragma once

// The world's object sets as the frame sees them. So far only the frame's call.
class CWorldObjects
{
public:
    // Per frame, before the world update; main thread.
    static void UpdateVisibility();
};
