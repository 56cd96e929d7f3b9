#include "ne/character/hero.h"

#include "ne/script/statelistener.h"

CLo *g_pHero = nullptr;
bool (*g_pfnFHeroHasAbility)(int32_t ability) = nullptr;
CCm *g_pcmHero = nullptr;
int32_t (*g_pfnHeroGearInSlot)(int32_t gearslotk) = nullptr;
int64_t (*g_pfnHeroGearValue)(int32_t geark) = nullptr;
float (*g_pfnHeroStatGet)(int32_t stat) = nullptr;

CCm *PCameraOfObject(CLo *plo)
{
    return plo && plo == g_pHero ? g_pcmHero : nullptr;
}

void SetCameraOfObject(CLo *plo, CCm *pcm)
{
    if (plo && plo == g_pHero)
        g_pcmHero = pcm;
}

bool FHeroPoseEntriesReady()
{
    return true;
}

CStateListener g_listenerCharacter;
