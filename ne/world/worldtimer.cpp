#include "ne/world/worldtimer.h"

void FireDueWorldTimers(CWorldManager *)
{
    // No timer can be scheduled yet, so none is ever due.
}
