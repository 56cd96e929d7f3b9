#include "ne/damage/blackboard.h"

#include "ne/damage/symbolvalue.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/world/symbolvalue.h"

namespace {

constexpr int kcBlackboardClass = kcidBlackboardLast - kcidBlackboard + 1;

struct SBlackboardTypeInfos
{
    SBlackboardTypeInfo atypeinfo[kcBlackboardClass];
    SBlackboardTypeInfo typeinfoEmpty;
};

const SBlackboardTypeInfos &TypeInfos()
{
    // A function-local static: the first caller builds, concurrent callers wait.
    static const SBlackboardTypeInfos *s_ptypeinfos = [] {
        auto *ptypeinfos = new SBlackboardTypeInfos;
        for (int32_t cid = kcidBlackboard; cid <= kcidBlackboardLast; ++cid)
        {
            SBlackboardTypeInfo &typeinfo = ptypeinfos->atypeinfo[cid - kcidBlackboard];
            const SBuiltinSymbolList &list = BuiltinSymbolList(cid);
            // Bound predicates point at the slot records: they live as long as the process.
            auto *aslot = new SBlackboardSlot[size_t(list.m_cSymbol > 0 ? list.m_cSymbol : 0)];
            for (int32_t i = 0; i < list.m_cSymbol; ++i)
            {
                const SBuiltinSymbol *psym = list.m_apSymbol[i];
                if (!(psym->m_symf & SYMF_Blackboard) || !(psym->m_symf & (SYMF_GetMember | SYMF_GetAccessor)))
                    continue;
                aslot[i] = SBlackboardSlot::FromSymbol(psym);
                typeinfo.Add(psym->m_hash, &aslot[i]);
            }
        }
        return ptypeinfos;
    }();
    return *s_ptypeinfos;
}

} // namespace

extern const uint32_t g_cbCBlackboard = sizeof(CBlackboard);

CBlackboard::CBlackboard(CBasic *pOwner)
{
    TakeObjectRef(&m_pOwner, pOwner);
}

CBlackboard::~CBlackboard()
{
    for (SNode *&pnodeHead : m_apnodeBucket) {
        while (SNode *pnode = pnodeHead) {
            pnodeHead = pnode->pNext;
            delete pnode;
        }
    }
    m_cFact = 0;
    DropObjectRef(&m_pOwner);
}

CBlackboard::SNode *CBlackboard::PNodeFind(uint64_t key) const
{
    const int32_t hashFolded = HashFolded(key);
    for (SNode *pnode = m_apnodeBucket[IBucket(hashFolded)]; pnode; pnode = pnode->pNext) {
        if (pnode->key == key)
            return pnode;
    }
    return nullptr;
}

const CVariant *CBlackboard::PFactFind(uint64_t key) const
{
    const SNode *pnode = PNodeFind(key);
    return pnode ? &pnode->value : nullptr;
}

const CBlackboard *CBlackboard::PBlackboardAtPathEnd(int ckey, const uint64_t *akey) const
{
    const CBlackboard *pbb = this;
    for (int i = 0; pbb && i < ckey - 1; ++i)
        pbb = PBlackboardFromVariant(pbb->ValueGet(1, &akey[i], CVariant()));
    return pbb;
}

void CBlackboard::ValueSet(int ckey, const uint64_t *akey, const CVariant &var)
{
    if (ckey < 1 || var.TypeCode() == kSpliceTypeVoid)
        return;
    if (ckey > 1) {
        // The path's blackboards are owned by their characters and conversations.
        if (const CBlackboard *pbb = PBlackboardAtPathEnd(ckey, akey))
            const_cast<CBlackboard *>(pbb)->ValueSet(1, &akey[ckey - 1], var);
        return;
    }
    const uint64_t key = akey[0];
    if (SNode *pnode = PNodeFind(key)) {
        if (pnode->value.TypeCode() == var.TypeCode())
            pnode->value = var;
        return;
    }
    // Built-in facts live in the blackboard's own fields, never in the table: a writable
    // one is written there, a read-only one ignores the set.
    if (const SBuiltinSymbol *psym = PTypeInfoGet(int32_t(ClassId()))->PsymFind(key)) {
        SetSymbolValue(this, psym, var);
        return;
    }
    const int32_t hashFolded = HashFolded(key);
    SNode *&pnodeHead = m_apnodeBucket[IBucket(hashFolded)];
    pnodeHead = new SNode{key, var, hashFolded, pnodeHead};
    ++m_cFact;
}

void CBlackboard::IntAdd(int ckey, const uint64_t *akey, int32_t d)
{
    const CVariant var = ValueGet(ckey, akey, CVariant());
    if (var.TypeCode() != kSpliceTypeInt)
        return;
    CVariant varNew;
    // Scripts count in 32 bits and wrap at the ends rather than stop.
    varNew.AssignInt(int32_t(uint32_t(var.GetInt()) + uint32_t(d)));
    ValueSet(ckey, akey, varNew);
}

void CBlackboard::CopyFactsFrom(const CBlackboard &bbSrc)
{
    if (&bbSrc == this)
        return;
    for (const SNode *pnodeHead : bbSrc.m_apnodeBucket) {
        for (const SNode *pnodeSrc = pnodeHead; pnodeSrc; pnodeSrc = pnodeSrc->pNext) {
            if (SNode *pnode = PNodeFind(pnodeSrc->key)) {
                pnode->value = pnodeSrc->value;
                continue;
            }
            SNode *&pnodeBucket = m_apnodeBucket[IBucket(pnodeSrc->hashFolded)];
            pnodeBucket = new SNode{pnodeSrc->key, pnodeSrc->value, pnodeSrc->hashFolded, pnodeBucket};
            ++m_cFact;
        }
    }
}

void CBlackboard::ObjectFactSet(CBasic **ppFact, CBasic *pbasic)
{
    if (*ppFact == pbasic)
        return;
    DropObjectRef(ppFact);
    TakeObjectRef(ppFact, pbasic);
}

bool CBlackboard::FDeclaresFact(int32_t cid, uint64_t key)
{
    return PTypeInfoGet(cid)->PsymFind(key) != nullptr;
}

void CBlackboard::ValuesMerge(const SFactPair *apair, int cpair)
{
    for (int i = 0; i < cpair; ++i) {
        const SFactPair &pair = apair[i];
        if (pair.value.TypeCode() == kSpliceTypeVoid || PFactFind(pair.key))
            continue;
        const int32_t hashFolded = HashFolded(pair.key);
        SNode *&pnodeHead = m_apnodeBucket[IBucket(hashFolded)];
        pnodeHead = new SNode{pair.key, pair.value, hashFolded, pnodeHead};
        ++m_cFact;
    }
}

CVariant CBlackboard::ValueGet(int ckey, const uint64_t *akey, const CVariant &varFallback) const
{
    if (ckey < 1)
        return varFallback;
    if (ckey > 1) {
        const CBlackboard *pbb = PBlackboardAtPathEnd(ckey, akey);
        return pbb ? pbb->ValueGet(1, &akey[ckey - 1], varFallback) : varFallback;
    }
    if (const CVariant *pvar = PFactFind(akey[0]))
        return *pvar;
    // A built-in fact that our layouts place (a field or a getter) is read from there.
    const SBlackboardSlot *pslot = PTypeInfoGet(int32_t(ClassId()))->PslotFind(akey[0]);
    if (!pslot || !(pslot->m_grf & (kgrfSlotValue | kgrfSlotPointer)))
        return varFallback;
    CVariant var;
    // The getters take the object as the scripts do; they do not change it.
    GetSymbolValue(const_cast<CBlackboard *>(this), pslot->m_psym, &var);
    return var;
}

SBlackboardSlot SBlackboardSlot::FromSymbol(const SBuiltinSymbol *psym)
{
    SBlackboardSlot slot;
    slot.m_psym = psym;
    slot.m_type = psym->m_splicetype;
    if (psym->m_symf & SYMF_Unbindable)
        slot.m_grf |= kgrfSlotExcluded;
    if (psym->m_splicetype == kSpliceTypeVariant)
        slot.m_grf |= kgrfSlotAnyType;
    // A member of the blackboard itself is read in place; a getter or a member of a
    // resolved sub-object is read through the record.
    const SSymbolBinding bind = BindSymbolAccess(psym, symacckRead, psym->m_splicetype);
    if (bind.m_symbindk == symbindkMember && !bind.m_fResolve) {
        slot.m_grf |= kgrfSlotValue;
        slot.m_ib = psym->m_ibMember;
    } else if (bind.m_symbindk != symbindkUnresolved) {
        slot.m_grf |= kgrfSlotPointer;
        slot.m_bind = bind;
    }
    return slot;
}

void SBlackboardSlot::Read(const CBlackboard &bb, void *pvValue) const
{
    // The getters take the object as the scripts do; they do not change it.
    FRunSymbolRead(m_bind, const_cast<CBlackboard *>(&bb), pvValue, m_type);
}

void SBlackboardTypeInfo::Add(uint64_t hash, const SBlackboardSlot *pslot)
{
    if (!m_mpvar.PFind(FoldKey64(hash), hash))
        m_mpvar.Insert(FoldKey64(hash), hash, reinterpret_cast<uintptr_t>(pslot));
}

const SBlackboardSlot *SBlackboardTypeInfo::PslotFind(uint64_t hash) const
{
    const uint64_t *pvalue = m_mpvar.PFind(FoldKey64(hash), hash);
    return pvalue ? reinterpret_cast<const SBlackboardSlot *>(uintptr_t(*pvalue)) : nullptr;
}

const SBuiltinSymbol *SBlackboardTypeInfo::PsymFind(uint64_t hash) const
{
    const SBlackboardSlot *pslot = PslotFind(hash);
    return pslot ? pslot->m_psym : nullptr;
}

const SBlackboardTypeInfo *CBlackboard::PTypeInfoGet(int32_t cid)
{
    const SBlackboardTypeInfos &typeinfos = TypeInfos();
    if (cid < kcidBlackboard || cid > kcidBlackboardLast)
        return &typeinfos.typeinfoEmpty;
    return &typeinfos.atypeinfo[cid - kcidBlackboard];
}
