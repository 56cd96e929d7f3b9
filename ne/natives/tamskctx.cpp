#include "ne/natives/tamskctx.h"

#include "ne/natives/nativebodies.h"

extern const uint32_t g_cbCTamskCtx = sizeof(CTamskCtx);

// The scope's text and colour are not kept: the string's reference ends with the call.
CTamskCtx *NativeVirerCtxNew(const CGlobalNativeCtx *, const CStr &, SRgba)
{
    return new CTamskCtx;
}
