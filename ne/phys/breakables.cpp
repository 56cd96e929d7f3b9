#include "ne/phys/breakables.h"

void CBreakables::FlushCounter()
{
    // Breaks keep no count of their own for the frame to flush.
}
