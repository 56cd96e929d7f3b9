#include "ne/sound/soundinfo.h"

#include "ne/reflect/classfactory.h"
#include "ne/reflect/nametable.h"

#include <algorithm>
#include <cfloat>

const SSoundInfoData *g_psoundinfo = nullptr;

QM_DEFINE_DATA_FACTORY(SSoundInfoData, kcidSoundInfoData)

namespace {

// The record of the key in a list sorted by it; null when absent. A list whose count is not
// positive is empty.
template <class T, class K, class F> const T *PFindSorted(const SDataList<T> &list, K key, F keyOf)
{
    const T *pEnd = list.end();
    const T *p = std::lower_bound(list.begin(), pEnd, key, [&](const T &t, K k) { return keyOf(t) < k; });
    return p != pEnd && keyOf(*p) == key ? p : nullptr;
}

} // namespace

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
    if (!g_psoundinfo || hash == ~uint64_t(0))
        return 0;
    const SSoundInfoData::SName *pname =
        PFindSorted(g_psoundinfo->m_listname, hash, [](const SSoundInfoData::SName &name) { return name.m_hash; });
    return pname ? pname->m_id : 0;
}

const SSoundInfoData::SEventInfo *PSoundEventInfo(uint32_t idEvent)
{
    if (!g_psoundinfo)
        return nullptr;
    return PFindSorted(g_psoundinfo->m_listevent, idEvent,
                       [](const SSoundInfoData::SEventInfo &info) { return info.m_id; });
}

uint32_t AkIdOrSoundIdFromHash(uint64_t hash)
{
    const uint32_t id = AkIdFromNameHash(hash);
    return id ? id : SoundIdFromHash(hash);
}

const SSoundInfoData::SSoundEntry *SoundInfoFind(uint64_t hash)
{
    if (!g_psoundinfo || hash == ~uint64_t(0))
        return nullptr;
    return PFindSorted(g_psoundinfo->m_listsound, hash,
                       [](const SSoundInfoData::SSoundEntry &entry) { return entry.m_hash; });
}

SSoundInfoData::SSoundEntry SoundInfoRecord(uint64_t hash)
{
    const SSoundInfoData::SSoundEntry *pentry = SoundInfoFind(hash);
    return pentry ? *pentry : SSoundInfoData::SSoundEntry{hash, FLT_MAX, 0};
}

uint8_t SoundInfoCulled(uint64_t hash)
{
    const SSoundInfoData::SSoundEntry *pentry = SoundInfoFind(hash);
    return pentry ? pentry->m_fDistanceCulled : 0;
}
