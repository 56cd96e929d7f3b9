#pragma once

#include <cstdint>

class CLo;

// The local hero: the one global hero character; null while none exists.
// Held as its world object until the hero's own class lands. Main thread.
extern CLo *g_pHero;

// Whether the local hero has an ability (by number); installed by the hero's skill layer once it
// exists. Null: there is no hero, so no ability.
extern bool (*g_pfnFHeroHasAbility)(int32_t ability);
