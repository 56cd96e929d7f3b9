#include "ne/environ/environunload.h"

#include "ne/environ/fill.h"

void EnvironmentObjectsRelease()
{
    DeactivateAllFills();
}

SEnvironmentResetCounts g_environmentresetcounts;

void SceneCullerUnloadHook()
{
    ++g_environmentresetcounts.cCullerUnload;
}

void EnvironmentPackRelease()
{
    ++g_environmentresetcounts.cPackRelease;
}

void EnvironmentRegionReset()
{
    ++g_environmentresetcounts.cRegionReset;
}

void SceneWorldCounterReset()
{
    ++g_environmentresetcounts.cWorldCounterReset;
}

void EnvironmentResetForLoad()
{
    ++g_environmentresetcounts.cResetForLoad;
}
