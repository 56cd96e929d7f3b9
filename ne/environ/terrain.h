#pragma once

class CCommandContext;

// A world's terrain: a quadtree of streamed tiles drawn through clipmaps. Main thread.
class CTerrain
{
public:
    // Per frame while the terrain is active: records the tile uploads queued since the last
    // frame.
    void CommitTileUploads(CCommandContext *pctx);
};

// The active terrain; null while none is active. Terrain queries and passes do nothing then.
extern CTerrain *g_pterrain;
