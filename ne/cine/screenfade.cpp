#include "ne/cine/screenfade.h"

SScreenFadeState g_screenfade;

bool FAnyScreenFadeActive(const SScreenFadeState &fade)
{
    return fade.afActive[0] || fade.afActive[1] || fade.afActive[2];
}

void StepScreenFadeFrame(SScreenFadeState *pfade, bool fCinematicPlaying)
{
    pfade->fCinematic = fCinematicPlaying;
}
