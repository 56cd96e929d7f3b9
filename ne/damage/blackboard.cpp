#include "ne/damage/blackboard.h"

#include "ne/symbols/builtinsymbol.h"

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
            CHashMap &mp = ptypeinfos->atypeinfo[cid - kcidBlackboard].m_mpvar;
            const SBuiltinSymbolList &list = BuiltinSymbolList(cid);
            for (int32_t i = 0; i < list.m_cSymbol; ++i)
            {
                const SBuiltinSymbol *psym = list.m_apSymbol[i];
                if (!(psym->m_symf & SYMF_Blackboard) || !(psym->m_symf & (SYMF_GetMember | SYMF_GetAccessor)))
                    continue;
                if (!mp.PFind(FoldKey64(psym->m_hash), psym->m_hash))
                    mp.Insert(FoldKey64(psym->m_hash), psym->m_hash, reinterpret_cast<uintptr_t>(psym));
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

void CBlackboard::ValueSet(int ckey, const uint64_t *akey, const CVariant &var)
{
    if (ckey != 1 || var.TypeCode() == kSpliceTypeVoid)
        return;
    const uint64_t key = akey[0];
    if (SNode *pnode = PNodeFind(key)) {
        if (pnode->value.TypeCode() == var.TypeCode())
            pnode->value = var;
        return;
    }
    // Built-in facts are read from their owner, never stored.
    if (FDeclaresFact(int32_t(ClassId()), key))
        return;
    const int32_t hashFolded = HashFolded(key);
    SNode *&pnodeHead = m_apnodeBucket[IBucket(hashFolded)];
    pnodeHead = new SNode{key, var, hashFolded, pnodeHead};
    ++m_cFact;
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
    const CVariant *pvar = ckey == 1 ? PFactFind(akey[0]) : nullptr;
    return pvar ? *pvar : varFallback;
}

const SBuiltinSymbol *SBlackboardTypeInfo::PsymFind(uint64_t hash) const
{
    const uint64_t *pvalue = m_mpvar.PFind(FoldKey64(hash), hash);
    return pvalue ? reinterpret_cast<const SBuiltinSymbol *>(uintptr_t(*pvalue)) : nullptr;
}

const SBlackboardTypeInfo *CBlackboard::PTypeInfoGet(int32_t cid)
{
    const SBlackboardTypeInfos &typeinfos = TypeInfos();
    if (cid < kcidBlackboard || cid > kcidBlackboardLast)
        return &typeinfos.typeinfoEmpty;
    return &typeinfos.atypeinfo[cid - kcidBlackboard];
}
