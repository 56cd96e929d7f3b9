#include "ne/phys/breakables.h"

void CBreakables::FlushCounter()
{
    // No break instance exists yet, so no count is pending.
}
