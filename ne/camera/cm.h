#pragma once

#include "ne/object/so.h"
#include "ne/world/handleslot.h"

#include <cstdint>

class CCameraDriver;
class CCm;
class CView;

constexpr int32_t kcidCm = 209;
constexpr int32_t kcidCmManual = 210;
constexpr int32_t kcidCmAnimated = 211;
constexpr int32_t kcidCmInterpolated = 212;
constexpr int32_t kcidCmFixed = 213;
constexpr int32_t kcidCmIntegrated = 214;
constexpr int32_t kcidCmMouse = 215;
constexpr int32_t kcidCmDirect = 216;
constexpr int32_t kcidCmFollow = 217;
constexpr int32_t kcidCmLast = 217;
constexpr int32_t kcidCmAnimatedData = 921;

// Blend-ins shorter than one frame at 30 per second are cuts.
constexpr float kdtCmCut = 0.033333335f;

// A camera mode's entry in the camera frame-stage list: its call is the mode's apply operation.
class CCmListener final : public CHandleSlot
{
public:
    explicit CCmListener(CCm *pcm) : CHandleSlot(kiStageListCamera), m_pcm(pcm) {}
    void Run() override;
    CBasic *POwner() override;

    CCm *m_pcm;
};

// A camera mode: while it heads its view's list of attached modes (sorted by priority,
// highest first) it places that view every frame. A mode is attached to at most one view,
// which lists it by plain pointer, so a mode detaches before it dies. Main thread.
class CCm : public CXoSolve
{
public:
    explicit CCm(uint32_t priority) : m_listener(this), m_priority(priority) {}
    ~CCm() override;
    QM_CLASS_IDENTITY(kcidCm)

    void Despawn() override;

    // Called when the mode becomes its view's active mode, and when it stops being it (with
    // the new active mode, or null).
    virtual void Activate() {}
    virtual void Deactivate(CCm *pcmNew) { (void)pcmNew; }
    // The sound listener sits on the focus object while the active mode follows a target.
    virtual bool FFollowsTarget() const { return false; }
    // Runs instead of the apply operation while the game is paused.
    virtual void UpdatePaused() {}
    // Places the view; does nothing unless the mode is its view's active mode.
    virtual void Apply() = 0;

    void AttachToView(CView *pview);
    void DetachFromView();
    bool FIsActiveMode() const;
    bool FIsAttached() const { return m_pview != nullptr; }
    // Attaches to the world's first view when detached, then "OnTrigger".
    void Trigger() override;
    // Only for an added, detached mode: joins the camera list, attaches to the first view and
    // runs "OnTrigger".
    void AttachToViewIfPending();
    // When attached: detaches and runs "OnUntrigger".
    void Untrigger() override;
    // When attached: detaches, leaves the camera list and runs "OnUntrigger".
    void DetachSelfFromView();
    // The driver's animation is over or untriggered: its camera leaves the view and the
    // animation stops.
    static void DetachCameraFromView(CCameraDriver *pdriver);

    void RegisterListener() { m_listener.Register(); }
    void UnregisterListener() { m_listener.ReleaseSlot(); }
    // A cut of the attached view (level 1, no look angles).
    void RequestViewCut() const;

    CCmListener m_listener;
    CView *m_pview = nullptr; // the view this mode is attached to
    uint32_t m_priority = 0;  // higher wins
    int32_t m_cmstate = 0;    // 1, 4 and 5: the camera has let go of its focus
    uint8_t m_fUseCloseupShadows = 0;
    uint8_t m_fIgnoreJolts = 0;
};

// Priority 7: no apply operation, so the view stays where it was while it is active.
class CCmFixed final : public CCm
{
public:
    static constexpr uint32_t s_priority = 7;
    CCmFixed() : CCm(s_priority) {}
    QM_CLASS_IDENTITY(kcidCmFixed)
    void Apply() override {}
};

// Chooses which of the current view's built-in modes drive it: 6 the fixed mode, 7 the follow
// mode, 1 to 5 the manual mode in sub-mode type - 1, anything else none (the gameplay camera
// drives). False only without a current view.
bool FIsCurrentViewCameraOfType(int type);

// The scene's camera driver: the world object named by the fixed hash, when it is a driver.
CCameraDriver *PFindSceneCameraDriver();
