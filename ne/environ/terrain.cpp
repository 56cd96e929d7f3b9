#include "ne/environ/terrain.h"

CTerrain *g_pterrain = nullptr;

void CTerrain::CommitTileUploads(CCommandContext *)
{
    // Tiles are queued by the terrain's streaming, which no terrain object runs yet.
}
