#pragma once

#include <climits>
#include <cstdint>

struct STaskNode;

// The hero's guidance: the one target the game guides toward, and what the HUD shows of it.
// So far without targets: the waypoints, hero destinations and the wind that the update
// chooses among and drives come with their own parts. Main thread.
struct SGuidanceState
{
    const STaskNode *m_pnodeSeen = nullptr; // the tracked mission the last update saw
    int32_t m_distDisplayed = INT_MAX;      // metres shown on the HUD; INT_MAX none
    int32_t m_cUpdate = 0;                  // updates run
};
extern SGuidanceState g_guidance;

// Chooses the guidance target (tracking it when trackChosen) and refreshes what is shown.
void UpdateGuidance(bool fTrackChosen);
// The metres shown for a distance in centimetres (a negative one: none, INT_MAX), given what
// is shown now: a shown value holds while the distance stays inside its band, so the read-out
// does not flicker; else tens below 1000 m and hundreds from there on.
int32_t DisplayedGuidanceDistance(float distCm, int32_t distShown);
