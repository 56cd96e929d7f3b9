#pragma once

#include "ne/camera/cm.h"
#include "ne/input/inputeventqueue.h"

#include <vector>

class CCmMouse;

// The mouse camera's event sink on the keyboard/mouse queue.
class CCmMouseSink final : public CInputSink
{
public:
    static constexpr int32_t s_iSlot = 7;
    explicit CCmMouseSink(CCmMouse *pcm) : CInputSink(s_iSlot, 0xffff), m_pcm(pcm) {}
    bool HandleEvent(const SInputEvent *pevent) override;

    CCmMouse *m_pcm;
    int32_t m_mode = 0;
};

// Drag states of the mouse camera.
enum
{
    CMDRAG_None = -1,
    CMDRAG_Orbit = 0,
    CMDRAG_Pan = 1,
    CMDRAG_Dolly = 2,
    CMDRAG_Fly = 3,
    CMDRAG_Light = 4,
};

// Priority 5: a mouse-driven camera that orbits, pans, dollies and flies while a button drag
// runs, and steps along its axis with the wheel. Main thread.
class CCmMouse final : public CCm
{
public:
    static constexpr uint32_t s_priority = 5;
    CCmMouse();
    QM_CLASS_IDENTITY(kcidCmMouse)
    void Activate() override;
    void Deactivate(CCm *pcmNew) override;
    void Apply() override;

    bool HandleInputEvent(const SInputEvent &event);
    void SetDragState(int32_t state, const SInputEvent &event);
    // One frame with the pointer at (x, y) on a display of dx by dy pixels.
    void Step(float x, float y, float dx, float dy, float dt);
    SVec4 FocusPos() const;

    CCmMouseSink m_sink;
    int32_t m_dragState = CMDRAG_None;
    int32_t m_tickDragStart = -14400;
    SXform m_xformDragStart = g_xformIdentity;
    float m_xDragStart = 0.0f, m_yDragStart = 0.0f; // pixels
    float m_distPivotStart = 0.0f;
    float m_distPivot = 2000.0f; // FOCUS_DISTANCE
    float m_speedFly = 2000.0f;
    std::vector<float> m_awheel; // pending wheel steps
};
