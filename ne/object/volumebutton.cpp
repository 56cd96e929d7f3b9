#include "ne/object/volumebutton.h"

#include "ne/core/frameclock.h"
#include "ne/reflect/classfactory.h"

#include <algorithm>
#include <limits>

QM_DEFINE_OBJECT_FACTORY(CVolumeButton)

bool CVolumeButtonWaitable::FPoll()
{
    return m_pbutton->FTriggered();
}

void CVolumeButton::OnAdd()
{
    CXoSolve::OnAdd();
    SetState(VBS_Untriggered);
}

void CVolumeButton::OnRemove()
{
    CXoSolve::OnRemove();
    SetState(-1);
}

void CVolumeButton::SetState(int32_t s)
{
    if (s == m_vbs)
        return;
    const int32_t sOld = m_vbs;
    m_vbs = s;
    if (sOld == VBS_Triggered) {
        Untrigger();
        OnUntriggered();
    }
    if (s != VBS_Triggered)
        return;
    OnTriggered();
    Trigger();
    const double tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    const double tickNext = (tickNow / 1440.0 + double(m_dtPushDelay)) * 1440.0 + 0.5;
    m_tickNextPush = int32_t(std::clamp(tickNext, double(std::numeric_limits<int32_t>::min()),
                                        double(std::numeric_limits<int32_t>::max())));
    // Last: a waiting script may act on the button as soon as it resumes.
    m_waitable.Complete(1);
}

void CVolumeButton::ForceTrigger()
{
    if (!FAdded())
        return;
    m_vbs = VBS_Untriggered;
    SetState(VBS_Triggered);
}

void CVolumeButton::ForceUntrigger()
{
    if (!FAdded())
        return;
    m_vbs = VBS_Triggered;
    SetState(VBS_Untriggered);
}

void CVolumeButton::TriggerWait()
{
    if (m_vbs != -1)
        RunWithCurrentSpliceThread(&m_waitable);
}
