#pragma once

// The hit-stop manager: keeps the live hit-stops (global ones slow the game clock, object
// ones slow one object's animation) and answers their time scales. One instance, main
// thread only, no locks. It holds no hit-stops yet, so every scale reads 1.
class CHitchManager
{
public:
    // Removes the global hit-stops whose ramp-out is over, measured on CLOCKK_Frame.
    static void ExpireUpdate();
    // Product of the current scales of all global hit-stops; 1 when there is none.
    static float GlobalScaleGet();
    // Removes every hit-stop, global and per object.
    static void ClearAll();
};
