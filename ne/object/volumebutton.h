#pragma once

#include "ne/object/volume.h"
#include "ne/script/splicewaitable.h"

#include <cstdint>

constexpr int32_t kcidVolumeButton = 180;
constexpr int32_t kcidVolumeButtonLast = 185;

// States of a volume button ("VBS"); -1 while it is not in the world.
enum : int32_t
{
    VBS_Triggered = 0,
    VBS_Untriggered = 1,
};

class CVolumeButton;

// The waitable scripts wait on for the button to become Triggered. It is done while the button
// is Triggered.
class CVolumeButtonWaitable final : public CSpliceWaitable
{
public:
    explicit CVolumeButtonWaitable(CVolumeButton *pbutton) : m_pbutton(pbutton) {}
    bool FPoll() override;

    CVolumeButton *m_pbutton;
};

// A trigger volume: Triggered while its trigger objects are inside it. Each time it becomes
// Triggered it runs the object's Trigger operation and completes its waitable. Main thread.
class CVolumeButton : public CVolume
{
public:
    QM_CLASS_IDENTITY(kcidVolumeButton)

    void OnAdd() override;
    void OnRemove() override;

    // Nothing when s is the state. Leaving Triggered untriggers; entering it triggers, holds
    // off the next push for the push delay and completes the waitable with outcome 1.
    void SetState(int32_t s);
    // "trigger" and "UNTRIGGER": only on a button in the world, and even when the state is
    // already the one asked for (the push delay is not consulted).
    void ForceTrigger();
    void ForceUntrigger();
    // "WAIT_FOR_TRIGGER": while the button is in the world, the running script thread waits
    // until the button triggers; otherwise the call returns at once.
    void TriggerWait();

    // Hooks of the subclasses around a change of state.
    virtual void OnTriggered() {}
    virtual void OnUntriggered() { OnTriggered(); }

    bool FTriggered() const { return m_vbs == VBS_Triggered; }

    CVolumeButtonWaitable m_waitable{this};
    float m_dtPushDelay = 1.0f;      // seconds before the button may become Triggered again
    int32_t m_vbs = -1;              // a VBS value; -1 not in the world
    int32_t m_tickNextPush = -14400; // game ticks: earliest time of the next push
};

inline CVolumeButton *PVolumeButton(CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidVolumeButton) ? static_cast<CVolumeButton *>(plo) : nullptr;
}
