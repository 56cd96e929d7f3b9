#include "ne/file/vmregionheap.h"

CVmRegionHeap g_vmregionheapMain;

void CVmRegionHeap::Reserve()
{
    // Nothing allocates from the main region yet, so no region is committed.
}
