#include "ne/character/hero.h"

CLo *g_pHero = nullptr;
