#include "ne/character/hero.h"

CLo *g_pHero = nullptr;
bool (*g_pfnFHeroHasAbility)(int32_t ability) = nullptr;
