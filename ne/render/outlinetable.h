#pragma once

// The outline table and the tile outline pass that draws highlighted objects' outlines.
// Main thread.
class COutlineTable
{
public:
    // Start-up phase 2.
    static void Init();
    // Per frame.
    static void UpdateTileCounts();
};
