#include "ne/script/splicesymbol.h"

#include "ne/script/spliceenv.h"

namespace {

const SSpliceMember *PMemberFirst(const SpliceClass *pclass, uint64_t hash)
{
    if (!pclass)
        return nullptr;
    for (int i = 0; i < pclass->m_cmember; ++i) {
        if (pclass->m_amember[i].hashName == hash)
            return &pclass->m_amember[i];
    }
    return nullptr;
}

} // namespace

int32_t FindMemberOffset(const SpliceClass *pclass, uint64_t hash, vark vk)
{
    const SSpliceMember *pmember = PMemberFirst(pclass, hash);
    if (!pmember)
        return -1;
    if (vk != kVarkNone && (pmember->type == -1 || VarkFromSpliceType(pmember->type) != vk))
        return -1;
    return pmember->ib;
}

CSpliceEnv *PSpliceSymbolFindByKind(CSpliceEnv *penv, uint64_t hash, vark vk, int32_t *pib)
{
    for (; penv; penv = penv->m_pParent) {
        const int32_t ib = FindMemberOffset(penv->m_pclass, hash, vk);
        if (ib >= 0) {
            *pib = ib;
            return penv;
        }
    }
    *pib = -1;
    return nullptr;
}

uint8_t *PSpliceSymbolFind(CSpliceEnv *penv, uint64_t hash, vark vk)
{
    int32_t ib = -1;
    CSpliceEnv *penvOwner = PSpliceSymbolFindByKind(penv, hash, vk, &ib);
    if (!penvOwner || !penvOwner->m_pbLocals)
        return nullptr;
    return penvOwner->m_pbLocals + ib;
}

namespace {

// The first environment whose class's first member of the hash is numbered, has storage
// and, unless fAnyType, is of the type.
CSpliceEnv *PEnvOfNumberedMember(CSpliceEnv *penv, uint64_t hash, bool fAnyType, splicetype *ptype,
                                 int32_t *pib)
{
    for (; penv; penv = penv->m_pParent) {
        const SSpliceMember *pmember = PMemberFirst(penv->m_pclass, hash);
        if (pmember && pmember->nMember != 0 && (fAnyType || pmember->type == *ptype) && pmember->ib >= 0) {
            *ptype = pmember->type;
            *pib = pmember->ib;
            return penv;
        }
    }
    if (fAnyType)
        *ptype = kSpliceTypeNil;
    *pib = -1;
    return nullptr;
}

} // namespace

CSpliceEnv *PSpliceSymbolFindOwner(CSpliceEnv *penv, uint64_t hash, splicetype type, int32_t *pib)
{
    return PEnvOfNumberedMember(penv, hash, false, &type, pib);
}

CSpliceEnv *PSpliceSymbolFindChain(CSpliceEnv *penv, uint64_t hash, splicetype *ptype, int32_t *pib)
{
    return PEnvOfNumberedMember(penv, hash, true, ptype, pib);
}

uint8_t SpliceClassMemberNumber(const SpliceClass *pclass, uint64_t hash)
{
    const SSpliceMember *pmember = PMemberFirst(pclass, hash);
    return pmember ? pmember->nMember : 0;
}

const SKeyedRow *FindKeyedList(const SKeyedRow *arow, int crow, uint64_t key)
{
    for (int i = 0; arow && i < crow; ++i) {
        if (arow[i].key == key)
            return &arow[i];
    }
    return nullptr;
}

bool FindKeyedEntry(const SKeyedRow &row, uint32_t n, const void **ppv)
{
    for (uint32_t i = 0; row.aentry && i < row.c; ++i) {
        if (row.aentry[i].n == n) {
            *ppv = row.aentry[i].pv;
            return true;
        }
    }
    return false;
}
