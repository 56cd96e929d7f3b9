// Gadget natives: name values that scripts keep per gadget kind in the global tag table, and the
// names of outcome kinds.

#include "ne/gadget/outcome.h"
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

uint64_t OutcomeTypeHash(const CGlobalNativeCtx *, int32_t outk)
{
    return OutcomeTypeHash(outk);
}

uint64_t OutcomeTypeHash2(const CGlobalNativeCtx *, int32_t outk)
{
    return OutcomeTypeHash2(outk);
}
