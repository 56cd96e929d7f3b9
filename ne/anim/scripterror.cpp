#include "ne/anim/scripterror.h"

bool FScriptErrorShouldAbort(int32_t level)
{
    return level != kScriptErrorWarning;
}

void AbortCurrentSplice()
{
    // No script thread runs on the engine's stack of executing threads yet.
}

void RaiseScriptError(int32_t level)
{
    if (FScriptErrorShouldAbort(level))
        AbortCurrentSplice();
}
