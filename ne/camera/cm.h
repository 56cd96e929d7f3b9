#pragma once

#include "ne/object/so.h"

#include <cstdint>

class CView;

constexpr int32_t kcidCm = 209;
constexpr int32_t kcidCmLast = 217;

// A camera mode: while it heads its view's list of attached modes (sorted by priority,
// highest first) it places that view every frame. A mode is attached to at most one view,
// which lists it by plain pointer, so a mode detaches before it dies. Main thread.
class CCm : public CXoSolve
{
public:
    explicit CCm(uint32_t priority) : m_priority(priority) {}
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

    CView *m_pview = nullptr; // the view this mode is attached to
    uint32_t m_priority = 0;  // higher wins
    uint8_t m_fUseCloseupShadows = 0;
    uint8_t m_fIgnoreJolts = 0;
};

// Priority 7: no apply operation, so the view stays where it was while it is active.
class CCmFixed final : public CCm
{
public:
    static constexpr uint32_t s_priority = 7;
    CCmFixed() : CCm(s_priority) {}
    void Apply() override {}
};
