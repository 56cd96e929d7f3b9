#include "ne/file/fracmgr.h"

CFracMgr g_fracmgr;

void CFracMgr::Init()
{
    // No read-ahead stream can be opened yet, so no chunk buffer is made.
}
