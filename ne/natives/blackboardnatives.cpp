#include "ne/character/step.h"
#include "ne/converse/conversation.h"
#include "ne/damage/conversationblackboard.h"
#include "ne/damage/stepblackboard.h"
#include "ne/natives/nativeblock.h"
#include "ne/script/variant.h"

#include <cstdint>

// The fact natives of blackboards and of their owners, characters and conversations; an owner's
// act on its own blackboard. A plain form takes one key, a _PATH form a list of keys. Without a
// blackboard a read gives the default and a change does nothing. Blocks: the result at 0 when
// there is one, then the parameters at their aligned offsets. Main thread.

namespace {

using NativeBlock::Out;
using NativeBlock::Ref;
using NativeBlock::Val;

using PfnBlackboard = CBlackboard *(*)(CBasic *);

CBlackboard *PBlackboardSelf(CBasic *pbasic)
{
    return static_cast<CBlackboard *>(pbasic);
}

CBlackboard *PBlackboardOfStep(CBasic *pbasic)
{
    return static_cast<CStep *>(pbasic)->PBlackboard();
}

CBlackboard *PBlackboardOfConversation(CBasic *pbasic)
{
    return static_cast<CConversation *>(pbasic)->PBlackboard();
}

// The key path of a block: its one key, or the list's keys ({null, 0} for a nil list).
struct SKeyPath
{
    int ckey;
    const uint64_t *akey;
};

template <bool fList> SKeyPath KeyPathAt(const uint8_t *pb, uint64_t *pkey)
{
    if constexpr (fList) {
        const SListView<uint64_t> view = NativeBlock::List<uint64_t>(pb);
        return {int(view.m_c), view.m_a};
    } else {
        *pkey = Val<uint64_t>(pb);
        return {1, pkey};
    }
}

// SET_FACT (fact: OID at 0, value: Variant at 8); SET_FACT_PATH (fact_path: list<OID> at 0, value at 8)
template <PfnBlackboard pfnbb, bool fList> void SetFact(CBasic *pbasic, void *pvArgs)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    uint64_t key;
    const SKeyPath path = KeyPathAt<fList>(pb, &key);
    if (CBlackboard *pbb = pfnbb(pbasic))
        pbb->ValueSet(path.ckey, path.akey, Ref<CVariant>(pb + 8));
}

// GET_FACT (fact: OID at 16, vardefault: Variant at 24) -> Variant at 0; GET_FACT_PATH the same
// with fact_path: list<OID> at 16. The result is a copy holding its own reference.
template <PfnBlackboard pfnbb, bool fList> void GetFact(CBasic *pbasic, void *pvArgs)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    uint64_t key;
    const SKeyPath path = KeyPathAt<fList>(pb + 16, &key);
    const CVariant &varDefault = Ref<CVariant>(pb + 24);
    const CBlackboard *pbb = pfnbb(pbasic);
    *Out<CVariant>(pb) = pbb ? pbb->ValueGet(path.ckey, path.akey, varDefault) : varDefault;
}

// INC_FACT and DEC_FACT (fact: OID at 0), their _PATH forms (fact_path: list<OID> at 0)
template <PfnBlackboard pfnbb, bool fList, void (CBlackboard::*pfnAdd)(int, const uint64_t *)>
void AddFact(CBasic *pbasic, void *pvArgs)
{
    uint64_t key;
    const SKeyPath path = KeyPathAt<fList>(static_cast<const uint8_t *>(pvArgs), &key);
    if (CBlackboard *pbb = pfnbb(pbasic))
        (pbb->*pfnAdd)(path.ckey, path.akey);
}

} // namespace

#define QM_DEFINE_FACT_NATIVES(Owner, pfnbb)                                                                  \
    void Owner##SetFactNative(CBasic *pbasic, void *pvArgs, uint32_t) { SetFact<pfnbb, false>(pbasic, pvArgs); } \
    void Owner##SetFactPathNative(CBasic *pbasic, void *pvArgs, uint32_t) { SetFact<pfnbb, true>(pbasic, pvArgs); } \
    void Owner##GetFactNative(CBasic *pbasic, void *pvArgs, uint32_t) { GetFact<pfnbb, false>(pbasic, pvArgs); } \
    void Owner##GetFactPathNative(CBasic *pbasic, void *pvArgs, uint32_t) { GetFact<pfnbb, true>(pbasic, pvArgs); } \
    void Owner##IncFactNative(CBasic *pbasic, void *pvArgs, uint32_t)                                         \
    {                                                                                                         \
        AddFact<pfnbb, false, &CBlackboard::IntIncrement>(pbasic, pvArgs);                                    \
    }                                                                                                         \
    void Owner##IncFactPathNative(CBasic *pbasic, void *pvArgs, uint32_t)                                     \
    {                                                                                                         \
        AddFact<pfnbb, true, &CBlackboard::IntIncrement>(pbasic, pvArgs);                                     \
    }                                                                                                         \
    void Owner##DecFactNative(CBasic *pbasic, void *pvArgs, uint32_t)                                         \
    {                                                                                                         \
        AddFact<pfnbb, false, &CBlackboard::IntDecrement>(pbasic, pvArgs);                                    \
    }                                                                                                         \
    void Owner##DecFactPathNative(CBasic *pbasic, void *pvArgs, uint32_t)                                     \
    {                                                                                                         \
        AddFact<pfnbb, true, &CBlackboard::IntDecrement>(pbasic, pvArgs);                                     \
    }

QM_DEFINE_FACT_NATIVES(Blackboard, PBlackboardSelf)
QM_DEFINE_FACT_NATIVES(Step, PBlackboardOfStep)
QM_DEFINE_FACT_NATIVES(Conversation, PBlackboardOfConversation)
