#pragma once

#include <cstdint>

class CCm;
class CLo;

// The local hero: the one global hero character; null while none exists.
// Held as its world object until the hero's own class lands. Main thread.
extern CLo *g_pHero;

// Whether the local hero has an ability (by number); installed by the hero's skill layer once it
// exists. Null: there is no hero, so no ability.
extern bool (*g_pfnFHeroHasAbility)(int32_t ability);
// The hero's gameplay camera mode (its camera object); null while it has none. Not owned here:
// the hero creates and destroys it.
extern CCm *g_pcmHero;

// The camera object of a controllable object: the hero's camera for the hero, else none.
CCm *PCameraOfObject(CLo *plo);
// Points the object's camera reference at pcm (an object swap moves it); only the hero has one.
void SetCameraOfObject(CLo *plo, CCm *pcm);
// Whether the hero's pose has every entry it flags as needed; true while it keeps no pose record.
bool FHeroPoseEntriesReady();
