#pragma once

#include <cstdint>

// The locomotion solver's frame: a pre-phase opened before frame-stage list 3 and finished
// after the world's awareness pass, and the update of every solver after list 0. Main thread.
class CLocoSolver
{
public:
    static void PrePhase3Update();
    static void FinishPrePhase3();
    static void UpdateAll();

    static bool s_fPrePhase3Open; // between PrePhase3Update and FinishPrePhase3
    static int32_t s_cPrePhase3;  // pre-phases finished
    static int32_t s_cUpdateAll;  // frames updated
};

// The locomotion requests of the frame, updated after the late frame-stage lists. Main thread.
class CLocoRequestList
{
public:
    static void Update();

    static int32_t s_cUpdate; // frames updated
};
