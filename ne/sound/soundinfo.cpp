#include "ne/sound/soundinfo.h"

#include "ne/reflect/classfactory.h"
#include "ne/reflect/nametable.h"

#include <algorithm>

const SSoundInfoData *g_psoundinfo = nullptr;

QM_DEFINE_DATA_FACTORY(SSoundInfoData, kcidSoundInfoData)

void SSoundInfoData::Activate(SLoadable *pload)
{
    g_psoundinfo = static_cast<const SSoundInfoData *>(pload);
}

void SSoundInfoData::Deactivate(SLoadable *pload)
{
    if (g_psoundinfo == pload)
        g_psoundinfo = nullptr;
}

uint32_t SoundIdFromHash(uint64_t hash)
{
    if (!g_psoundinfo)
        return 0;
    const auto &ary = g_psoundinfo->m_aryname;
    const auto it =
        std::lower_bound(ary.begin(), ary.end(), hash,
                         [](const SSoundInfoData::SName &name, uint64_t h) { return name.m_hash < h; });
    return it != ary.end() && it->m_hash == hash ? it->m_id : 0;
}

const SSoundInfoData::SEventInfo *PSoundEventInfo(uint32_t idEvent)
{
    if (!g_psoundinfo)
        return nullptr;
    const auto &ary = g_psoundinfo->m_aryevent;
    const auto it =
        std::lower_bound(ary.begin(), ary.end(), idEvent,
                         [](const SSoundInfoData::SEventInfo &info, uint32_t id) { return info.m_id < id; });
    return it != ary.end() && it->m_id == idEvent ? &*it : nullptr;
}

uint32_t AkIdOrSoundIdFromHash(uint64_t hash)
{
    const uint32_t id = AkIdFromNameHash(hash);
    return id ? id : SoundIdFromHash(hash);
}
