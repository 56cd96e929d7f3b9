#include "ne/script/splicethread.h"

void ResumeSpliceThreadsTick()
{
    // No script thread can run yet, so none is suspended.
}
