#pragma once

// Surface wetness, rain ripples and z-up snow. One static instance; main thread.
class CWetnessRenderer
{
public:
    // Start-up phase 2.
    static void Init();
    // Per frame.
    static void Tick();

    // The puddle level follows the frame's "WetnessPuddle": at once with fSnap, else by at most
    // "WetnessPuddleFillRate" x 0.005 a call. The terrain's clipmap refresh steps it so that a
    // change is drawn into the height level before the next step.
    static void UpdatePuddleLevel(bool fSnap);
    static bool FPuddleLevelSettled();
    static float PuddleLevel() { return s_flPuddleLevel; }

    static float s_flPuddleLevel;
};
