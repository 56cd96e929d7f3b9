#include "ne/sound/voicelinedb.h"

#include "ne/core/random.h"
#include "ne/reflect/classfactory.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<SVldbData *> s_apvldb; // load order

const SVldbData::SKey *PKeyFirstLoaded(uint64_t key)
{
    for (const SVldbData *pvldb : s_apvldb) {
        if (const SVldbData::SKey *pkey = pvldb->PKeyFind(key))
            return pkey;
    }
    return nullptr;
}

} // namespace

QM_DEFINE_DATA_FACTORY(SVldbData, kcidVldbData)

const SVldbData::SKey *SVldbData::PKeyFind(uint64_t key) const
{
    if (!m_akey || m_ckey <= 0)
        return nullptr;
    const SKey *pkeyEnd = m_akey + m_ckey;
    const SKey *pkey = std::lower_bound(static_cast<const SKey *>(m_akey), pkeyEnd, key, [](const SKey &rec, uint64_t k) {
        return int64_t(rec.m_key) < int64_t(k);
    });
    return pkey != pkeyEnd && pkey->m_key == key ? pkey : nullptr;
}

void SVldbData::Activate(SLoadable *pload)
{
    auto *pvldb = static_cast<SVldbData *>(pload);
    for (int32_t ikey = 0; pvldb->m_akey && ikey < pvldb->m_ckey; ++ikey) {
        SKey &key = pvldb->m_akey[ikey];
        for (int32_t iline = 0; key.m_aline && iline < key.m_cline; ++iline) {
            SLine &line = key.m_aline[iline];
            if (line.m_avariant.m_c > 1)
                line.m_ivariantNext = int32_t(IsaacGlobal().NextU32() % uint32_t(line.m_avariant.m_c));
        }
    }
    s_apvldb.push_back(pvldb);
}

void SVldbData::Deactivate(SLoadable *pload)
{
    auto it = std::find(s_apvldb.begin(), s_apvldb.end(), static_cast<SVldbData *>(pload));
    if (it != s_apvldb.end())
        s_apvldb.erase(it);
}

int CVldbLoaded()
{
    return int(s_apvldb.size());
}

const SVldbData *PVldbLoaded(int i)
{
    return i >= 0 && i < CVldbLoaded() ? s_apvldb[size_t(i)] : nullptr;
}

bool FHasVoiceLineKey(uint64_t key)
{
    return PKeyFirstLoaded(key) != nullptr;
}

bool FHasVoiceLine(uint64_t key, uint64_t voice)
{
    const SVldbData::SKey *pkey = PKeyFirstLoaded(key);
    if (!pkey || !pkey->m_aline)
        return false;
    const SVldbData::SLine *plineEnd = pkey->m_aline + std::max(pkey->m_cline, 0);
    const SVldbData::SLine *pline = std::lower_bound(
        static_cast<const SVldbData::SLine *>(pkey->m_aline), plineEnd, voice, [](const SVldbData::SLine &line, uint64_t v) { return int64_t(line.m_voice) < int64_t(v); });
    return pline != plineEnd && pline->m_voice == voice;
}
