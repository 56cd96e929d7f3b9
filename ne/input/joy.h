#pragma once

#include "ne/core/ary.h"
#include "ne/input/joyarbitration.h"
#include "ne/input/stick.h"
#include "ne/input/triggerfeedback.h"
#include "ne/script/basic.h"

#include <cstddef>
#include <cstdint>

class CUserManager;
struct SPadSlot;

// Controller-object priorities, lowest first.
enum joypri : int32_t
{
    JOYPRI_Zero = 0,
    JOYPRI_Debug = 1,
    JOYPRI_Skill = 2,
    JOYPRI_Gadget = 3,
    JOYPRI_GadgetExtra = 4,
    JOYPRI_Hud = 5,
    JOYPRI_HeroScript = 6,
    JOYPRI_Camera = 7,
    JOYPRI_POIVol = 8,
    JOYPRI_Hwacha = 9,
    JOYPRI_SneakAttack = 10,
    JOYPRI_SkillPeek = 11,
    JOYPRI_GadgetPeek = 12,
    JOYPRI_WhistleRadialMenu = 13,
    JOYPRI_RadialMenu = 14,
    JOYPRI_HandsOff = 15,
    JOYPRI_Movie = 16,
    JOYPRI_CutScene = 17,
    JOYPRI_ManualCamera = 18,
    JOYPRI_TestRigging = 19,
    JOYPRI_PhotoMode = 20,
    JOYPRI_PauseMenu = 21,
    JOYPRI_Menu = 22,
    JOYPRI_MenuTrainer = 23,
    JOYPRI_DialogBox = 24,
    JOYPRI_Blot = 25,
    JOYPRI_Input = 26,
    JOYPRI_CheatCode = 27,
    JOYPRI_DevwinMenu = 28,
    JOYPRI_AccessContol = 29,
    JOYPRI_Assert = 30,
    JOYPRI_Raw = 31,
};

// A stick's direction and magnitude.
struct SStickValue
{
    float x;
    float y;
    float mag;
};

// Five time stamps of one physical button (btntimek order).
struct SBtnInfo
{
    int32_t atick[5];
};

// The controller object that every consumer of controller input holds: a priority, a capture
// and a peek request over button kinds and analog inputs, and what arbitration granted them in
// its player's slot. Every query tests the grant first. Reference counted; the last release
// frees it to the "CJoy" slot heap. Main thread only.
class CJoy : public CBasic, public SJoyArbitration
{
public:
    class CRumble;

    CJoy(int32_t player, int32_t userId, CBasic *pobjView, int32_t priority, const SJoyRequest &req);
    ~CJoy() override;

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;

    // Per frame, after the world update.
    static void UpdateLate();

    void SetBtnkMaskOf(SJoyMaskSet *pset, const SJoyRequest &req);
    void SetPeekMask(const SJoyRequest &req);
    void SetCaptureMaskFrom(const int32_t *abtnk, int cbtnk, const int32_t *aabscapk, int cabscapk);
    void SetPeekMaskFrom(const int32_t *abtnk, int cbtnk, const int32_t *aabscapk, int cabscapk);
    static void SetPlayer(CUserManager *pusermgr, CJoy *pjoy, int32_t player);
    void SetViewObject(CBasic *pobj);
    // The view object, else the object holding the user id, else null.
    CBasic *PViewObject() const;
    // The user id, else the view object's, else -1.
    int32_t UserId() const;

    bool FHasBtnkGrant(const SJoyMaskSet &set, int32_t btnk) const;

    bool FIsBtnkDown(int32_t btnk) const;
    bool FIsBtnkDownPeek(int32_t btnk) const;
    bool FIsBtnkPressed(int32_t btnk, float dtWindow);
    bool FIsBtnkPressedNoClear(int32_t btnk, float dtWindow);
    bool FIsBtnkPressedPeek(int32_t btnk) const;
    bool FIsBtnkReleased(int32_t btnk, float dtWindow);
    bool FIsBtnkReleasedNoClear(int32_t btnk, float dtWindow);
    bool FIsBtnkReleasedPeek(int32_t btnk) const;
    bool FIsBtnkHeld(int32_t btnk);
    bool FIsBtnkHeldNoClear(int32_t btnk) const;
    void ClearBtnkPressed(int32_t btnk);
    void ClearBtnkPressedPeek(int32_t btnk);
    void ClearBtnkReleased(int32_t btnk);
    void ClearBtnkReleasedPeek(int32_t btnk);
    bool FIsBtnkVisible(int32_t btnk) const;
    bool FIsBtnkVisiblePeek(int32_t btnk) const;
    float UFromBtnk(int32_t btnk) const;
    float UFromBtnkPeek(int32_t btnk) const;
    float UFromBtnkHeldNoClear(int32_t btnk) const;
    SBtnInfo BtniFromBtnk(int32_t btnk) const;
    SBtnInfo BtniFromBtnkPeek(int32_t btnk) const;
    // The button's time stamp record, or one that reads never.
    const int32_t *BtniPtrFromBtnkPeek(int32_t btnk) const;
    bool FIsAbscapkVisible(int32_t abscapk) const;

    // Rumbles: a handle, -1 when refused.
    int32_t StartRumble(uint64_t hashEvent, float dtDuration, float strength, CBasic *pobj);
    int32_t StartRumbleSimple(uint64_t hashEvent, float dtDuration, float strength, CBasic *pobj);
    int32_t StartRumblePreset(int32_t rumk, float dtDuration, float strength);
    int32_t StartRumblePresetSimple(int32_t rumk, float dtDuration, float strength);
    void StopRumble(int32_t handle);
    // Last first.
    void StopAllRumbles();
    void SetRumbleStrength(int32_t handle, float strength);
    void SetRumbleDuration(int32_t handle, float dtDuration);
    bool FIsRumbleActive(int32_t handle) const;

    // Trigger feedback of the trigger the kind maps to (L2 or R2); fPeek tests the peek request.
    void SetTriggerFeedbackNormal(int32_t btnk, float pos, float strength, bool fPeek = false);
    void SetTriggerFeedbackGun(int32_t btnk, float start, float end, float strength, bool fPeek = false);
    void SetTriggerFeedbackVibrate(int32_t btnk, float pos, float amplitude, float frequency,
                                   bool fPeek = false);
    void ClearTriggerFeedback(int32_t btnk, bool fPeek = false);

    // Sticks, touch, motion and mouse; each takes an abscapk and answers 0 or zero vectors unless
    // the abscapk is requested and its control granted (capture, or peek for the Peek forms).
    float UStickMagFromBtnk(int32_t abscapk) const;
    float UStickMagFromBtnkPeek(int32_t abscapk) const;
    float XStickFromBtnk(int32_t abscapk) const;
    float XStickFromBtnkPeek(int32_t abscapk) const;
    float YStickFromBtnk(int32_t abscapk) const;
    float YStickFromBtnkPeek(int32_t abscapk) const;
    float RadStickHeadingFromBtnk(int32_t abscapk) const;
    float RadStickHeadingFromBtnkPeek(int32_t abscapk) const;
    int32_t StickFlickFromBtnk(int32_t abscapk) const;
    void StickRawFromBtnk(int32_t abscapk, float *px, float *py) const;
    // The weighted mean over the last dtWindow seconds of a history; the weight of a sample
    // dt seconds old is the clamped linear map weightmap.
    void StickSampleFromBtnk(int32_t stickhistk, int32_t abscapk, float dtWindow,
                             const SStickResponseMap &weightmap, float *px, float *py, float *pmag,
                             float *pradHeading) const;
    void StickAtTime(int32_t stickhistk, int32_t abscapk, int32_t tick, float *px, float *py, float *pmag,
                     float *pradHeading) const;
    void RawMouseDelta(int32_t abscapk, float *px, float *py) const;
    float RawMouseDeltaX() const;
    float RawMouseDeltaY() const;
    // The touch points (x, y pairs) and their count.
    int32_t TouchPoints(float axy[][2]) const;
    void GyroVector(float av[3], bool fPeek = false) const;
    void MotionVector(float av[3], bool fPeek = false) const;
    void MotionRate(float av[3], bool fPeek = false) const;
    bool FIsPadActive() const;
    bool FIsPadActiveForJoy() const;

    void SetLightBarColor(uint32_t rgba);
    void ResetLightBarColor();

    int32_t m_player; // 0..3, -1 none
    int32_t m_userId; // -1: follows the view object
    CBasic *m_pobjView = nullptr;
    SPadSlot *m_ppadslot;
    STriggerFeedback m_atf[2]; // L2, R2
    uint32_t m_rgbaLightBar;
    CAry<CRumble *> m_aprumble;
    uint8_t m_fLocked = 0;      // the mask and light bar setters do nothing while set
    bool m_fRegistered = false; // false when its slot was full

private:
    float UFromFbtn(int32_t fbtn) const;
    // The granted control of an abscapk in a set, -1 when not granted.
    int32_t CapkGranted(const SJoyMaskSet &set, int32_t abscapk) const;
    // The slot's stick of a granted stick capk, null otherwise.
    const SStick *PStickGranted(const SJoyMaskSet &set, int32_t abscapk) const;
    float RadHeading(const SJoyMaskSet &set, int32_t abscapk) const;
    // The slot's summary of a granted stick, turned by the orientation.
    SStickValue StickSummary(const SJoyMaskSet &set, int32_t abscapk) const;
    int32_t StartRumbleOf(const SJoyRequest &req, int32_t rumk, uint64_t hashEvent, float dtDuration,
                          float strength, CBasic *pobj);
    CRumble *PRumble(int32_t handle) const;
    // The trigger record a kind selects in the given request, null when none.
    STriggerFeedback *PTriggerFeedback(int32_t btnk, bool fPeek);
};

// Creation; each gives null when the pool is exhausted, and registers the new CJoy.
CJoy *PJoyNew(CUserManager *pusermgr, int32_t userId, int32_t priority, const SJoyRequest &req);
CJoy *PJoyNewWithMask(CUserManager *pusermgr, int32_t userId, int32_t priority, const int32_t *abtnk,
                      int cbtnk, const int32_t *aabscapk, int cabscapk);
CJoy *PJoyNewAll(CUserManager *pusermgr, int32_t userId, int32_t priority);
// A controller object that follows the object's user: no user id of its own, the object as its
// view object, in the slot of the object's user id when one has it. Null object: null.
CJoy *PJoyNewForObject(CUserManager *pusermgr, CBasic *pobj, int32_t priority, const SJoyRequest &req);
CJoy *PJoyNewWithMaskForObject(CUserManager *pusermgr, CBasic *pobj, int32_t priority, const int32_t *abtnk,
                               int cbtnk, const int32_t *aabscapk, int cabscapk);

// Per slot and frame: rumbles advanced and mixed by priority, then each trigger's effect.
void MixRumbles(SPadSlot *pslot, bool fPad);
void UpdateTriggerFeedback(SPadSlot *pslot);

// Reference handling of controller objects.
void AddRefJoy(CJoy *pjoy);
void ReleaseJoy(CJoy *pjoy);

// The global controller object: the pad that scripts start and stop rumbles on. Not counted;
// null until the input layer's owner makes it, and rumbles are then refused.
extern CJoy *g_pjoyGlobal;
