#pragma once

// The tree wind presets that vegetation data refers to. One global object;
// main thread.
class CTreeWindPresetTable
{
public:
    // Start-up phase 2: the default presets.
    void InitDefaults();
};

extern CTreeWindPresetTable g_treewindpresettable;
