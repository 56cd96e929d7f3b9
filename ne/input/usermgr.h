#pragma once

#include "ne/core/ary.h"
#include "ne/input/joyarbitration.h"
#include "ne/input/padbuttons.h"
#include "ne/input/stick.h"
#include "ne/input/triggerfeedback.h"
#include "ne/script/basic.h"

#include <cstdint>

class CJoy;

// The user manager: turns what the platform input service reports into the pad state of the
// four player slots. Main thread only, like the input mode flags it writes.

constexpr int kcPadSlot = 4;

// Idle states.
constexpr int32_t kIdleActive = 0;
constexpr int32_t kIdleIdle = 1;
constexpr int32_t kIdleLongIdle = 2;

constexpr int kcTouchPoint = 2;
constexpr int kcMotionHistory = 30;

// Clamped linear map from in min..max to out min..max.
struct STouchMap
{
    float inMin;
    float inMax;
    float outMin;
    float outMax;
};

struct SMotionEntry
{
    int32_t tick; // unscaled clock
    float avMotion[4];
    float avGyro[3];
};

// The pad state of one player slot (or the default pad state of CJoys without a player).
struct SPadSlot
{
    int32_t iSlot;          // 0..3
    int32_t userId;         // -1 no user
    int32_t playerPlatform; // the input service's player index; -1 no pad
    uint8_t fConnected;
    float xMouse, yMouse;         // platform axes 500, 501
    float dxMouseRaw, dyMouseRaw; // platform axes 506, 507
    float avGyro[4];
    float avMotion[4];
    float axyTouch[kcTouchPoint][2]; // -1..1, x right, y up
    int32_t cTouch;
    STouchMap touchmapX;
    STouchMap touchmapY;
    float touchAspect;
    SStick stickLeft;
    SStick stickRight;
    uint8_t fStickReset;
    float xLeft, yLeft, magLeft;
    float xRight, yRight, magRight;
    SPadButtons btns;
    float uL2, uR2; // 0..1
    uint32_t rgbaLightBarSent;
    STriggerFeedback atfSent[2]; // L2, R2
    int32_t iMotionHead;
    int32_t cMotion;
    SMotionEntry amotion[kcMotionHistory];
    uint8_t fTouchEmulationLatch; // the emulating stick went to the edge; waits for the centre
    CJoySlotList joys;
};

// Sets up a slot as construction leaves it: ids -1, time stamps never, default touch maps,
// sticks with the default dead zone.
void InitPlayerPadSlot(SPadSlot *pslot, int32_t iSlot);
// The default touch maps: x 0..1920 to -1..1, y 0..942 to 1..-1.
void SetDefaultTouchMaps(SPadSlot *pslot);
// Clears buttons, sticks, touch and motion.
void ResetPadSlot(SPadSlot *pslot);

// Flags of the main player's input mode, written once a frame by the controller poll.
struct SInputMode
{
    bool fOnGamepad;
    bool fSteamInputActive;
    bool fLastGamepadSteamInput;
    bool fMainPadHasTouchPad;
    bool fMainPadWireless;
    bool fControllersChanged;
    bool fHapticsOutputActive;
    bool fInputFocusLost;
    bool fTouchPadEmulation; // a stick drives the touch pad
    int32_t ipdkLastController;
};
extern SInputMode g_inputmode;

// Input mode flag: the main player uses keyboard and mouse. Written by the controller poll.
extern bool g_fKeyboardActive;

class CUserManager : public CBasic
{
public:
    CUserManager();
    ~CUserManager() override;

    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;

    // Stores the state, stamped with the performance counter, when it changes.
    void SetIdleState(int32_t state);
    float IdleSeconds() const;

    // False when the slot holds its most controller objects already.
    bool RegisterJoy(CJoy *pjoy);
    void UnregisterJoy(CJoy *pjoy);
    void ArbitrateSlot(int iSlot);
    void ArbitrateAll();
    // Re-arbitrates every slot, clears the stick histories when asked, and fires signal 24.
    void ResetPads(bool fClearHistories);
    // The key that closed a menu does not act in the game until it is released.
    void ReleaseMenuCapture();
    void SetVibrationRefresh();
    // The start-up controller objects and slots.
    void SetupControllers();
    // Releases the start-up controller objects.
    void ReleaseJoys();

    SPadSlot m_apadslot[kcPadSlot];
    SPadSlot m_padslotDefault; // read by CJoys without a player; never polled
    CAry<CJoy *> m_apjoyUnassigned;
    int32_t m_idleState;            // kIdleActive, kIdleIdle or kIdleLongIdle
    int64_t m_qpcIdleStart;         // performance counter when the state began
    CJoy *m_apjoyStartup[3] = {};   // "Assert", "Debug" and "Zero"
    int32_t m_tickVibrationRefresh; // unscaled clock, TICK_NEVER none
    int32_t m_tickHapticsRetry;     // unscaled clock, TICK_NEVER none
    int32_t m_playerHapticsOutput;  // -1 none
    int32_t m_nStickResponseApplied = -1;
    bool m_fChangeRequested = false;
    int32_t m_btnmapkArbitrated = 0; // the layout and orientation of the last full arbitration
    int32_t m_contorkArbitrated = 0;
    uint8_t m_bOverlay = 0; // a platform overlay holds the input; cleared by each controller update
};

// The one user manager.
extern CUserManager g_usermgr;

// The per-frame controller poll.
void UpdateControllers(CUserManager *pusermgr);
void SetupControllers(CUserManager *pusermgr);
void ClearStickHistories(CUserManager *pusermgr);
// Applies the profile's stick response option when it changed.
void ApplyStickResponseOption();

// The first local user's id; -1 while there is no local user.
int32_t GetMainUserId();

// Engine signals of the controller layer.
constexpr int32_t ksignalPadsReset = 24;
constexpr int32_t ksignalControllersChanged = 252;
