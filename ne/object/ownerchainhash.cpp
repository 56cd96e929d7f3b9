#include "ne/object/ownerchainhash.h"

#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/world/proxyfile.h"

namespace {

constexpr uint32_t kMulName = 611957;

uint32_t FoldName(uint64_t m)
{
    return uint32_t((m >> 32) ^ m) * kMulName;
}

// The name an owner record contributes: a proxy file's proxy name, else its definition's name.
uint64_t OwnerName(const CSpawnable *pspawn)
{
    if (pspawn->ClassId() == kcidProxyFile)
        return static_cast<const CProxyFile *>(pspawn)->m_nameid;
    return pspawn->m_pdata ? pspawn->m_pdata->m_nameid : ~0ull;
}

} // namespace

uint32_t HashOwnerChain(const CLo *plo)
{
    if (!plo)
        return 0;
    uint32_t h = FoldName(plo->m_pdata ? plo->m_pdata->m_nameid : ~0ull);
    for (const CSpawnable *pspawn = plo->m_pspawnOwner; pspawn; pspawn = pspawn->m_pspawnOwner)
        h = h * 31 + FoldName(OwnerName(pspawn));
    return h;
}

int32_t HashOwnerChainWithCount(int32_t n, const CLo *plo)
{
    return int32_t(uint32_t(n) * kMulName + HashOwnerChain(plo) * 31);
}
