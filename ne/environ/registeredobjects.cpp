#include "ne/environ/registeredobjects.h"

#include "ne/object/blockslots.h"

namespace {

CBasic *g_apbasicRegistered[kcRegisteredObject] = {};

} // namespace

CLo *PRegisteredObject(int index)
{
    return PBlockSlot(g_apbasicRegistered, kcRegisteredObject, index);
}

void RegisterObject(CLo *plo, int index)
{
    SetBlockSlot(g_apbasicRegistered, kcRegisteredObject, index, plo);
}
