#include "ne/online/netconfig.h"

namespace {

// The values map's bucket hash: the key's two halves folded together.
uint32_t HashFoldKey(uint64_t key)
{
    return uint32_t(key) ^ uint32_t(key >> 32);
}

bool FIsEnumOn(int32_t value)
{
    return value == 2 || value == 3;
}

} // namespace

const CVariant *SOnlineConfigData::PValue(uint64_t key) const
{
    const uint64_t *pi = values.PFind(HashFoldKey(key), key);
    return pi ? &aryValue[size_t(*pi)] : nullptr;
}

void SOnlineConfigData::StoreValue(uint64_t key, const CVariant &var)
{
    if (const uint64_t *pi = values.PFind(HashFoldKey(key), key)) {
        aryValue[size_t(*pi)].Assign(var);
        return;
    }
    values.Insert(HashFoldKey(key), key, uint64_t(aryValue.size()));
    aryValue.push_back(var);
}

CNetConfigManager *PNetConfigManager()
{
    static CNetConfigManager s_netconfig;
    return &s_netconfig;
}

void CNetConfigManager::Init()
{
    // The downloaded-content pack request is made once packs can be requested by name.
}

void CNetConfigManager::Refresh()
{
    // Nothing is fetched yet: without a fetch no result waits to be taken in, and every
    // reader keeps getting its default.
}

const CVariant *CNetConfigManager::PValue(int32_t source, uint64_t key) const
{
    return source >= 0 && source < CFGDK_Max ? m_asource[source].data.PValue(key) : nullptr;
}

CVariant &CNetConfigManager::GetValue(int32_t source, uint64_t key, const CVariant &varDefault,
                                      CVariant *pvarOut) const
{
    const CVariant *pvar = PValue(source, key);
    pvarOut->Assign(pvar ? *pvar : varDefault);
    return *pvarOut;
}

bool CNetConfigManager::FIsEnabled(int32_t source, uint64_t key, int32_t stateDefault) const
{
    const CVariant *pvar = PValue(source, key);
    if (!pvar)
        return FIsEnumOn(stateDefault);
    if (FIsEnumType(pvar->type))
        return FIsEnumOn(int32_t(uint32_t(pvar->payload)));
    return pvar->payload != 0;
}
