// Global natives that look engine records up by id.

#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/natives/nativebodies.h"

CPack *NativePackLookup(const CGlobalNativeCtx *, uint64_t oidpack)
{
    return g_packset.PPackFind(oidpack);
}
