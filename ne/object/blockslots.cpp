#include "ne/object/blockslots.h"

#include "ne/core/ptrset.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"

namespace {

constexpr int32_t kkindDefinitionBlock = 4; // the pack kind "Block"

} // namespace

CLo *PBlockSlot(CBasic *const *apbasic, int c, int index)
{
    if (index < 0 || index >= c)
        return nullptr;
    return static_cast<CLo *>(apbasic[index]);
}

void SetBlockSlot(CBasic **apbasic, int c, int index, CLo *plo)
{
    if (index < 0 || index >= c)
        return;
    // Only objects placed from a block's data may stand as published singletons: engine code
    // asks them for new objects of their kind.
    if (plo && DefinitionKind(plo->m_pdata) != kkindDefinitionBlock)
        return;
    SetTrackedRef(&apbasic[index], plo);
}
