#include "ne/natives/nativeblock.h"
#include "ne/object/objectmod.h"

#include <cstdint>

// The member natives of CObjectMod; the mod does nothing once its target is gone. Main thread.

namespace {

CObjectMod *PMod(CBasic *pbasic)
{
    return static_cast<CObjectMod *>(pbasic);
}

} // namespace

// REMOVE_ALL_PHYS
void ObjectModRemoveAllPhysNative(CBasic *pbasic, void *, uint32_t)
{
    PMod(pbasic)->RemoveAllPhys();
}

// SET_REMOVE_PHYS (oidphys: OID at 0, tfnremove: TFN at 8)
void ObjectModSetRemovePhysNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const uint8_t *pb = static_cast<const uint8_t *>(pvArgs);
    PMod(pbasic)->SetRemovePhys(NativeBlock::Val<uint64_t>(pb), NativeBlock::Val<int32_t>(pb + 8));
}

// SET_REMOVE_GROUP_PARTS (oidglob: OID at 0, tfnremove: TFN at 8)
void ObjectModSetRemoveGroupPartsNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const uint8_t *pb = static_cast<const uint8_t *>(pvArgs);
    PMod(pbasic)->SetRemoveGroupParts(NativeBlock::Val<uint64_t>(pb), NativeBlock::Val<int32_t>(pb + 8));
}

// SHOW_ALL_PSYS
void ObjectModShowAllPsysNative(CBasic *pbasic, void *, uint32_t)
{
    PMod(pbasic)->ShowAllPsys();
}
