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

CSpliceEnv *PSpliceSymbolFindOwner(CSpliceEnv *penv, uint64_t hash, splicetype type, int32_t *pib)
{
    for (; penv; penv = penv->m_pParent) {
        const SSpliceMember *pmember = PMemberFirst(penv->m_pclass, hash);
        if (pmember && pmember->nMember != 0 && pmember->type == type && pmember->ib >= 0) {
            *pib = pmember->ib;
            return penv;
        }
    }
    *pib = -1;
    return nullptr;
}
