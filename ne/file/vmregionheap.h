#pragma once

// A heap over one virtual-memory region, its block records kept outside the
// region. The main heap is one global object; main thread.
class CVmRegionHeap
{
public:
    // Start-up phase 0: the main heap's region and the pack page budgets.
    void Reserve();
};

extern CVmRegionHeap g_vmregionheapMain;
