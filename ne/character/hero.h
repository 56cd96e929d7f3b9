#pragma once

#include <cstdint>

class CStateListener;

class CCm;
class CLo;

// The local hero: the one global hero character; null while none exists.
// Held as its world object until the hero's own class lands. Main thread.
extern CLo *g_pHero;

// Whether the local hero has an ability (by number); installed by the hero's skill layer once it
// exists. Null: there is no hero, so no ability.
extern bool (*g_pfnFHeroHasAbility)(int32_t ability);
// The local hero's gear, installed by the hero's gear set-up; null while the hero keeps none. The
// gear kind worn in a gear slot (-1 for none), and the 64-bit value of a gear kind the hero holds
// (-1 when it holds none).
extern int32_t (*g_pfnHeroGearInSlot)(int32_t gearslotk);
extern int64_t (*g_pfnHeroGearValue)(int32_t geark);
// A float stat of the local hero by index, installed by the hero's stats once they exist; null
// while the hero keeps none (every stat reads 0 then).
extern float (*g_pfnHeroStatGet)(int32_t stat);
// The hero's gameplay camera mode (its camera object); null while it has none. Not owned here:
// the hero creates and destroys it.
extern CCm *g_pcmHero;

// The camera object of a controllable object: the hero's camera for the hero, else none.
CCm *PCameraOfObject(CLo *plo);
// Points the object's camera reference at pcm (an object swap moves it); only the hero has one.
void SetCameraOfObject(CLo *plo, CCm *pcm);
// Whether the hero's pose has every entry it flags as needed; true while it keeps no pose record.
bool FHeroPoseEntriesReady();

// The global signal listener of the character code; built before main, reacting to no signal yet.
extern CStateListener g_listenerCharacter;
