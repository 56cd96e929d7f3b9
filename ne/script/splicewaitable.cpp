#include "ne/script/splicewaitable.h"

void PollSpliceWaitablesTick()
{
    // No script waitable can be made yet, so none is polled.
}
