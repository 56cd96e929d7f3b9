#include "ne/natives/nativeblock.h"
#include "ne/object/dict.h"
#include "ne/script/variant.h"

#include <cstdint>

// The member natives of CDict: thin calls of the dictionary's own operations, which do nothing
// while it is read-only and tell the listeners only of real changes. Main thread.

namespace {

CDict *PDict(CBasic *pbasic)
{
    return static_cast<CDict *>(pbasic);
}

} // namespace

// ENSURE_KEY (oidkey: OID at 0, varval: Variant at 8)
void DictEnsureKeyNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const uint8_t *pb = static_cast<const uint8_t *>(pvArgs);
    PDict(pbasic)->SetValue(NativeBlock::Val<uint64_t>(pb), NativeBlock::Ref<CVariant>(pb + 8));
}

// GET_KEY (oidkey: OID at 16) -> Variant at 0: a copy with its own reference, or the empty value.
void DictGetKeyNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    uint8_t *pb = static_cast<uint8_t *>(pvArgs);
    *NativeBlock::Out<CVariant>(pb) = PDict(pbasic)->GetValue(NativeBlock::Val<uint64_t>(pb + 16));
}

// MERGE (dict: CDict at 0); a null dictionary adds nothing.
void DictMergeNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PDict(pbasic)->Merge(NativeBlock::Val<CDict *>(static_cast<const uint8_t *>(pvArgs)));
}

// REMOVE_KEY (oidkey: OID at 0)
void DictRemoveKeyNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PDict(pbasic)->RemoveKey(NativeBlock::Val<uint64_t>(static_cast<const uint8_t *>(pvArgs)));
}
