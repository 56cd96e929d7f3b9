#pragma once

class CLo;

// The local hero: the one global hero character; null while none exists.
// Held as its world object until the hero's own class lands. Main thread.
extern CLo *g_pHero;
