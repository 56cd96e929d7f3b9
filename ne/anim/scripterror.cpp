#include "ne/anim/scripterror.h"

#include "ne/script/splicethread.h"

bool FScriptErrorShouldAbort(int32_t level)
{
    return level != kScriptErrorWarning;
}

void AbortCurrentSplice()
{
    if (CSpliceThread *pthread = PSpliceThreadCurrent())
        pthread->FinishAbort();
}

void RaiseScriptError(int32_t level)
{
    if (FScriptErrorShouldAbort(level))
        AbortCurrentSplice();
}
