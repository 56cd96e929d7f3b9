#include "ne/environ/terrainfocus.h"
#include "ne/natives/nativebodies.h"

// The terrain's global natives. Main thread.

CTerrainFocusOverride *NativeTerrainFocusCreate(const CGlobalNativeCtx *, const SVec4 &pos)
{
    return new CTerrainFocusOverride(pos);
}
