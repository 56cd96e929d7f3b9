// Gadget preference natives: name values that scripts keep per gadget kind in the global tag
// table.

#include "ne/gadget/tagtable.h"
#include "ne/natives/nativebodies.h"

uint64_t NativeGadgetPref(const CGlobalNativeCtx *, int32_t gadgetk, uint64_t oidpref)
{
    return g_tagTable.ValueGet(gadgetk, oidpref);
}

void NativeSetGadgetPref(const CGlobalNativeCtx *, int32_t gadgetk, uint64_t oidpref, uint64_t oidvalue)
{
    g_tagTable.ValueSet(gadgetk, oidpref, oidvalue);
}
