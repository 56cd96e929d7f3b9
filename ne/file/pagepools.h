#pragma once

// The pack page pools: the pages that pack sections are loaded into. One
// global object; main thread.
class CPackPagePools
{
public:
    // Start-up phase 0, before the main heap's reservation: the minimum page
    // counts and the per-kind pack limits.
    void InitBudget();
};

extern CPackPagePools g_packpagepools;
