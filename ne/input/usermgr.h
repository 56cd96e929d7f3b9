#pragma once

#include <cstdint>

// The user manager: turns what the platform input service reports into the pad state of the
// four player slots. Main thread only, like the input mode flags it writes.

// Idle states.
constexpr int32_t kIdleActive = 0;
constexpr int32_t kIdleIdle = 1;
constexpr int32_t kIdleLongIdle = 2;

class CUserManager
{
public:
    CUserManager();

    // Stores the state, stamped with the performance counter, when it changes.
    void SetIdleState(int32_t state);

    int32_t m_idleState;    // kIdleActive, kIdleIdle or kIdleLongIdle
    int64_t m_qpcIdleStart; // performance counter when the state began
};

// The one user manager.
extern CUserManager g_usermgr;

// Input mode flag: the main player uses keyboard and mouse. Written by the controller poll.
extern bool g_fKeyboardActive;

// The per-frame controller poll.
void UpdateControllers(CUserManager *pusermgr);

// The first local user's id; -1 while there is no local user.
int32_t GetMainUserId();
