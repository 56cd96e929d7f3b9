// The solid object's sound-event parameters.

#include "ne/core/hashmap.h"
#include "ne/object/so.h"

void CSo::SetSoundParam(uint64_t key, uint64_t value)
{
    const uint32_t hash = FoldKey64(key);
    if (!m_pSoundParams)
        m_pSoundParams = new CHashMap;
    if (uint64_t *pvalue = m_pSoundParams->PFind(hash, key))
        *pvalue = value;
    else
        m_pSoundParams->Insert(hash, key, value);
}

uint64_t CSo::GetSoundParam(uint64_t key) const
{
    const uint64_t *pvalue = m_pSoundParams ? m_pSoundParams->PFind(FoldKey64(key), key) : nullptr;
    return pvalue ? *pvalue : ~0ull;
}
