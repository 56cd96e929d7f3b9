#pragma once

#include "ne/core/str.h"
#include "ne/world/worldprocess.h"

#include <cstdint>

class CBasic;
class CJoy;
class CMovie;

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

// The sequence's wait for the platform services: 0 initial, 1 trophies, 2 the profile's pending
// load, 3 the profile's ready byte, 4 (joining only) a second queued process, 5 final.
struct SBootServiceGate
{
    int32_t state = 0;
    bool fJoin = false;
    CBasic *pobjProfileLoad = nullptr; // counted
};

// The first world process, between engine start-up and the first world: blacks out the
// screen, loads the sound packages, plays the splash movie, waits for the platform services
// and starts the first warp. Main thread.
class CBootSequence : public CWorldProcess
{
public:
    CBootSequence();
    ~CBootSequence() override;

    bool Update() override;
    const char *GetStateName() const override;

    // Enters state unless it is the current one; writes the state stamp and runs the entry
    // action, which may go on to the next state at once.
    void EnterState(int32_t state);
    // One step of the service gate; false when its current condition does not hold.
    bool FAdvanceGate();

    int32_t m_state = BOOTSTATE_Pending;
    int32_t m_tickState; // clock 2's tick when the state was entered; never at first
    CStr m_strSplashMovie;
    CMovie *m_pmovieSplash = nullptr; // counted
    SBootServiceGate m_gate;
    CJoy *m_pjoy = nullptr; // counted

private:
    // The state's test; true when it changed the state.
    bool FRunStateTest();
    void ReleaseMovie();
    void ReleaseJoy();
};
