#include "ne/anim/scripterror.h"
#include "ne/coop/snapauthority.h"
#include "ne/mission/taskgraph.h"
#include "ne/natives/nativeblock.h"
#include "ne/object/lo.h"
#include "ne/object/triggerable.h"
#include "ne/script/variant.h"

#include <cstdint>

// The member natives of CLo. Each block holds the result at 0 (when there is one), then the
// parameters at their aligned offsets. Main thread.

namespace {

using NativeBlock::Out;
using NativeBlock::Put;
using NativeBlock::Ref;
using NativeBlock::Val;

CLo *PLo(CBasic *pbasic)
{
    return static_cast<CLo *>(pbasic);
}

// A refused change of a script variable is a script error that aborts the caller.
void RaiseIfRefused(bool fDone)
{
    if (!fDone)
        RaiseScriptError(kScriptErrorRange);
}

} // namespace

// ADD
void LoAddNative(CBasic *pbasic, void *, uint32_t)
{
    PLo(pbasic)->RequestAdd();
}

// ADD_IF_PLATFORM (grfplatform: FPLATFORM at 0)
void LoAddIfPlatformNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PLo(pbasic)->SetDetailHidden(Val<int32_t>(static_cast<const uint8_t *>(pvArgs)));
}

// DELETE_UPON_MIGRATION
void LoDeleteUponMigrationNative(CBasic *pbasic, void *, uint32_t)
{
    PLo(pbasic)->SetDeleteUponMigration();
}

// UNSPAWN (also UNTRIGGER of animations)
void LoUnspawnNative(CBasic *pbasic, void *, uint32_t)
{
    CLo::Destroy(PLo(pbasic));
}

// HAS_ANCESTOR (ancestor: CLo at 8) -> bool
void LoHasAncestorNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    Put<bool>(pb, CLo::FIsSelfOrAncestor(PLo(pbasic), Val<CLo *>(pb + 8)));
}

// IS_DAMAGE_ANCESTOR (ancestor: CLo at 8) -> bool
void LoIsDamageAncestorNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    Put<bool>(pb, CLo::FIsSelfOrAncestorVirtual(PLo(pbasic), Val<CLo *>(pb + 8)));
}

// HAS_PUBLIC_SPLICE_SYMBOL (symbol: OID at 8) -> bool
void LoHasPublicSpliceSymbolNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    Put<bool>(pb, PLo(pbasic)->GetSpliceMemberIndex(Val<uint64_t>(pb + 8)));
}

// HAS_OBJECT_VAR, HAS_CLIENT_VAR (name: OID at 8) -> bool
void LoHasVarNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    Put<bool>(pb, PLo(pbasic)->FHasPropertyEntry(Val<uint64_t>(pb + 8)));
}

// SET_OBJECT_VAR (name: OID at 0, var: Variant at 8). The engine keeps its own copy; the
// block's value stays the script's.
void LoSetObjectVarNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const uint8_t *pb = static_cast<const uint8_t *>(pvArgs);
    const CVariant var = Ref<CVariant>(pb + 8);
    RaiseIfRefused(PLo(pbasic)->SetObjectVar(Val<uint64_t>(pb), var));
}

// SET_LOCAL_CLIENT_VAR (name: OID at 0, var: Variant at 8)
void LoSetLocalClientVarNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const uint8_t *pb = static_cast<const uint8_t *>(pvArgs);
    const CVariant var = Ref<CVariant>(pb + 8);
    RaiseIfRefused(PLo(pbasic)->SetLocalClientVar(Val<uint64_t>(pb), var));
}

// GET_CLIENT_VAR (name: OID at 16, clientid: int at 24) -> Variant at 0. On an error the
// slot holds the empty Variant.
void LoGetClientVarNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    CVariant var;
    const bool fDone = PLo(pbasic)->GetClientVar(Val<uint64_t>(pb + 16), Val<int32_t>(pb + 24), &var);
    *Out<CVariant>(pb) = var;
    RaiseIfRefused(fDone);
}

// NOTIFY_AUTHORITY (oidmessage: OID at 0, freliable: bool = false at 8)
void LoNotifyAuthorityNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    if (!(grfSupplied & 2))
        Put<bool>(pb + 8, false);
    PLo(pbasic)->SendOwnerUpdate(Val<uint64_t>(pb), Val<bool>(pb + 8));
}

// NOTIFY_ALL (oidmessage: OID at 0, freliable: bool at 8); left out, the message is not reliable
void LoNotifyAllNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    if (!(grfSupplied & 2))
        Put<bool>(pb + 8, false);
    PLo(pbasic)->NotifyAll(Val<uint64_t>(pb), Val<bool>(pb + 8));
}

// ADD_TRIGGER (trigger: CTriggerable at 0) on a triggerable group; an object that is not a
// triggerable adds a null slot, as a null one does
void TriggerableGroupAddTriggerNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    CLo *plo = PLoFromBasic(Val<CBasic *>(static_cast<const uint8_t *>(pvArgs)));
    CTriggerable *pmember =
        plo && FClassIdIsA(plo->ClassId(), kcidTriggerable) ? static_cast<CTriggerable *>(plo) : nullptr;
    static_cast<CTriggerableGroup *>(pbasic)->AddMember(pmember);
}

// REQUEST_AUTHORITY -> CSnapshotAuthorityThunk at 0, counted; null while the thread waits for
// the answer, which then arrives as the wait's result.
void LoRequestAuthorityNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    NativeBlock::StoreObjectCounted(static_cast<uint8_t *>(pvArgs), PLo(pbasic)->RequestAuthority());
}

// PUSH_AUTHORITY_TO (loother: CLo at 0)
void LoPushAuthorityToNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PLo(pbasic)->SyncOwnerFrom(Val<CLo *>(static_cast<const uint8_t *>(pvArgs)));
}

// UNSUBSCRIBE_FROM_TASK_PATH (path: list<OID> at 0); an absent list is the empty path. A path
// longer than any task's names no task, so there is nothing to unsubscribe from.
void LoUnsubscribeFromTaskPathNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const SListView<uint64_t> view = NativeBlock::List<uint64_t>(static_cast<const uint8_t *>(pvArgs));
    STaskPath path;
    for (uint64_t hash : view) {
        if (!path.FAppend(hash))
            return;
    }
    PLo(pbasic)->UnsubscribeTask(path);
}
