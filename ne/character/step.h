#pragma once

// The character object shared by NPCs, the hero and horses. So far only the frame's call.
class CStep
{
public:
    // Per frame, before the views: resets every live character's per-frame caches.
    static void ResetFrameCachesAll();
};
