#include "ne/skill/heromovetopoint.h"

int32_t g_cHeroMoveToPointReset = 0;

void HeroMoveToPointReset()
{
    ++g_cHeroMoveToPointReset;
}
