#include "ne/damage/blackboard.h"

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

const CVariant *CBlackboard::PFactFind(uint64_t key) const
{
    const int32_t hashFolded = HashFolded(key);
    for (const SNode *pnode = m_apnodeBucket[IBucket(hashFolded)]; pnode; pnode = pnode->pNext) {
        if (pnode->key == key)
            return &pnode->value;
    }
    return nullptr;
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
