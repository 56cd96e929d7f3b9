#pragma once

#include "ne/camera/cm.h"

#include <vector>

class CJoy;

// One frame of the manual camera's controller: sticks and analog inputs already shaped
// (signed squares), held buttons and presses.
struct SCmManualInput
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0; // left and right stick
    float c = 0;                          // forward: PadUp - PadDown
    float s = 0;                          // side: PadLeft - PadRight
    float u = 0;                          // vertical: the shoulder difference
    float zoom = 0;
    float roll = 0;         // sub-mode 4's roll input
    bool fBoost = false;    // 173 held
    bool fFast = false;     // 171 (174 with the fourth scheme) held
    bool fRollSwap = false; // 177 held
    bool fLeave = false;    // 167 pressed
    bool fDrop = false;     // 170 pressed
    bool fLock = false;     // 176 pressed
    bool fUnlock = false;   // 177 pressed
    bool fPadUp = false, fPadDown = false, fPadLeft = false, fPadRight = false; // presses
};

// A point the orbit sub-modes circle, on an object (a bone, or its own matrix) or in the world.
struct SCmOrbitTarget
{
    CBasic *plo = nullptr; // tracked
    int32_t iBone = -1;
    SVec4 posLocal = {};
    SVec4 offset = {};
    float dist = 500.0f;
};

// Tunables of the free cameras.
struct SCmManualTunables
{
    float speedMove = 1.0f, speedTurn = 1.0f;         // base
    float speedMoveFast = 4.0f, speedTurnFast = 2.0f; // with boost and the fast button
    float speedMoveCap = 8.0f, speedTurnCap = 3.0f;   // boosted growth caps
    bool fInvertH = false, fInvertV = false;
};
extern SCmManualTunables g_cmmanualtunables;

// Priority 3: a controller-driven free camera with five sub-modes: -1 and 0 free flight, 1 an
// alternative mapping, 2 and 3 orbits, 4 the second user's camera. Main thread.
class CCmManual final : public CCm
{
public:
    static constexpr uint32_t s_priority = 3;
    CCmManual();
    ~CCmManual() override;
    QM_CLASS_IDENTITY(kcidCmManual)
    void Activate() override;
    void Deactivate(CCm *pcmNew) override;
    void Apply() override;

    void SetSubmode(int32_t submode);
    void SetUserId(int32_t user);
    void RefreshController();
    // One frame of motion from an input reading over dt seconds of the camera clock.
    void Step(const SCmManualInput &input, float dt);
    SCmManualInput ReadInput() const;
    // Places the character at the ground in front of the view; true when ground was found.
    static bool DropCharacter(CView *pview, CLo *plo);
    // The world's current view drops its fixed, follow and manual modes.
    static void SwitchFreeCamerasOff();
    SVec4 OrbitPoint(const SCmOrbitTarget &target) const;
    void ClearOrbitTargets();

    int32_t m_userId = -1;
    CJoy *m_pjoy = nullptr; // counted, while active
    int32_t m_submode = 0;
    float m_fov = 0.85f;
    float m_speedMove = 1.0f;
    float m_speedTurn = 1.0f;
    uint8_t m_fFrameLocked = 0;
    SXform m_xformLocked = g_xformIdentity;
    SVec4 m_offCharacter = {};
    float m_angCharacter[2] = {}; // yaw, pitch
    uint8_t m_fMoveSmoothing = 0, m_fTurnSmoothing = 0;
    float m_accelMoveMax = 5000.0f; // per second
    float m_accelTurnMax = 3.0f;    // per second
    SVec4 m_velMove = {};
    SVec4 m_velTurn = {};
    std::vector<SCmOrbitTarget> m_atarget;
    int32_t m_iTarget = -1;

private:
    void PlaceOnActivate();
    void SetPlacement(const SVec4 &pos, const SVec4 &ang);
};
