#include "ne/cine/screenfade.h"

#include "ne/core/frameclock.h"

SScreenFadeState g_screenfade;

bool FAnyScreenFadeActive(const SScreenFadeState &fade)
{
    return fade.afActive[0] || fade.afActive[1] || fade.afActive[2];
}

void StepScreenFadeFrame(SScreenFadeState *pfade, bool fCinematicPlaying)
{
    pfade->fCinematic = fCinematicPlaying;
}

namespace {

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
}

int32_t TicksOf(float seconds)
{
    return seconds <= 0.0f ? 0 : int32_t(double(seconds) * TICKS_PER_SECOND + 0.5);
}

} // namespace

void CScreenFade::FadeTo(SScreenFadeState *pfade, float seconds, uint32_t argb)
{
    pfade->argb = argb;
    pfade->tickEnd = TickNow() + TicksOf(seconds);
    pfade->state = kstateFadingTo;
    State(pfade);
}

void CScreenFade::FadeBack(SScreenFadeState *pfade, float seconds)
{
    if (pfade->state == kstateClear)
        return;
    pfade->tickEnd = TickNow() + TicksOf(seconds);
    pfade->state = kstateFadingBack;
    State(pfade);
}

int32_t CScreenFade::State(SScreenFadeState *pfade)
{
    if ((pfade->state == kstateFadingTo || pfade->state == kstateFadingBack) && TickNow() >= pfade->tickEnd) {
        pfade->state = pfade->state == kstateFadingTo ? kstateCovered : kstateClear;
        pfade->level = pfade->state == kstateCovered ? 1.0f : 0.0f;
    }
    return pfade->state;
}
