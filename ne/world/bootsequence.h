#pragma once

#include "ne/world/worldprocess.h"

#include <cstdint>

// States of the start-up splash sequence.
enum BOOTSTATE : int32_t
{
    BOOTSTATE_Pending = 0,
    BOOTSTATE_Start = 1,
    BOOTSTATE_BeginSound = 2,
    BOOTSTATE_SplashMovie = 3,
    BOOTSTATE_WaitAllSound = 4,
    BOOTSTATE_WaitTrophies = 5,
    BOOTSTATE_WaitKickStarter = 6,
    BOOTSTATE_Finalize = 7,
    BOOTSTATE_Done = 8,
    BOOTSTATE_Max = 10, // names stop here
};

// The first world process, between engine start-up and the first world: blacks out the
// screen, loads the sound packages, plays the splash movie, waits for the platform services
// and starts the first warp. Main thread.
class CBootSequence : public CWorldProcess
{
public:
    CBootSequence();

    bool Update() override;
    const char *GetStateName() const override;

    // Enters state unless it is the current one; writes the state stamp.
    void EnterState(int32_t state);

    int32_t m_state = BOOTSTATE_Pending;
    int32_t m_tickState; // clock 2's tick when the state was entered; never at first
};
