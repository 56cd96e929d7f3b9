#include "ne/environ/registeredobjects.h"

#include "ne/core/ptrset.h"
#include "ne/object/lo.h"

namespace {

// Tracked references, nulled when their object dies.
CBasic *g_apbasicRegistered[kcRegisteredObject] = {};

} // namespace

CLo *PRegisteredObject(int index)
{
    if (index < 0 || index >= kcRegisteredObject)
        return nullptr;
    return static_cast<CLo *>(g_apbasicRegistered[index]);
}

void RegisterObject(CLo *plo, int index)
{
    if (index < 0 || index >= kcRegisteredObject)
        return;
    SetTrackedRef(&g_apbasicRegistered[index], plo);
}
