#include "ne/environ/registeredobjects.h"

#include "ne/core/ptrset.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"

namespace {

constexpr int32_t kkindDefinitionBlock = 4; // the pack kind "Block"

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
    // Only objects placed from a block's data may stand as published singletons.
    if (plo && DefinitionKind(plo->m_pdata) != kkindDefinitionBlock)
        return;
    SetTrackedRef(&g_apbasicRegistered[index], plo);
}
