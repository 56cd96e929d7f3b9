#pragma once

// Shadow sources, slices and the shadow tile records. Main thread.
class CShadowRenderer
{
public:
    // Per frame.
    void UploadTileRecords();
};

// The one shadow renderer, built before start-up.
extern CShadowRenderer g_shadowRenderer;
