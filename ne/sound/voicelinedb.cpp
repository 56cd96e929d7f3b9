#include "ne/sound/voicelinedb.h"

#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/random.h"
#include "ne/reflect/classfactory.h"

#include <algorithm>
#include <cmath>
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

SVldbData::SKey *PKeyFirstLoadedMutable(uint64_t key)
{
    for (SVldbData *pvldb : s_apvldb) {
        if (const SVldbData::SKey *pkey = pvldb->PKeyFind(key))
            return const_cast<SVldbData::SKey *>(pkey);
    }
    return nullptr;
}

constexpr float kflPercentPerByte = 0.3921569f; // 100 / 255

// Voice-line times run on the unscaled frame clock, so slowed or paused play does not stretch
// cooldowns.
int32_t TickVoiceNow()
{
    return g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
}

int32_t TicksFromHundredths(uint32_t dt)
{
    return int32_t(std::lround(double(dt) * 0.01 * 1440.0));
}

CStr StrKeyText(uint64_t hash)
{
    CStr str;
    if (hash == ~0ull)
        str = CStr("'nil");
    else
        CStr::Format(&str, "#oid%ld;", long(int64_t(hash)));
    return str;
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

void SelectVoiceLine(SVoiceLineResult *presult, uint64_t key, uint64_t voice, uint64_t eventFirstOverride,
                     const CLo *)
{
    presult->m_strFile = CStr();
    presult->m_idLine = -1;
    presult->m_secDuration = 0.0f;
    presult->m_eventFirst = presult->m_eventSecond = ~0ull;
    presult->m_strReason = CStr("unknown");

    SVldbData::SKey *pkey = PKeyFirstLoadedMutable(key);
    if (!pkey) {
        CStr::Format(&presult->m_strReason, "key %s not found", StrKeyText(key).Psz());
        return;
    }
    SVldbData::SLine *pline = nullptr;
    if (pkey->m_aline && pkey->m_cline > 0) {
        SVldbData::SLine *plineEnd = pkey->m_aline + pkey->m_cline;
        SVldbData::SLine *p = std::lower_bound(pkey->m_aline, plineEnd, voice, [](const SVldbData::SLine &line, uint64_t v) {
            return int64_t(line.m_voice) < int64_t(v);
        });
        pline = p != plineEnd && p->m_voice == voice ? p : pkey->m_cline == 1 ? pkey->m_aline : nullptr;
    }
    if (!pline) {
        CStr::Format(&presult->m_strReason, "line %s~%s not found", StrKeyText(key).Psz(), StrKeyText(voice).Psz());
        return;
    }
    const int32_t tickNow = TickVoiceNow();
    if (!presult->m_fIgnoreCooldowns) {
        if (pkey->m_tickReady != TICK_NEVER && pkey->m_tickReady > tickNow) {
            CStr::Format(&presult->m_strReason, "key cooldown for %0.1fs", double(pkey->m_tickReady - tickNow) / 1440.0);
            return;
        }
        if (pline->m_tickReady != TICK_NEVER && pline->m_tickReady > tickNow) {
            CStr::Format(&presult->m_strReason, "line cooldown for %0.1fs",
                         double(pline->m_tickReady - tickNow) / 1440.0);
            return;
        }
    }
    if (!presult->m_fIgnoreProbability && pline->m_bProbability != 255) {
        const uint32_t r = IsaacGlobal().NextU32() & 0xff;
        if (r >= pline->m_bProbability) {
            CStr::Format(&presult->m_strReason, "probability failure (%0.1f%% vs roll %0.1f)",
                         double(pline->m_bProbability * kflPercentPerByte), double(float(r) * kflPercentPerByte));
            return;
        }
    }
    if (pline->m_cPlayMax && pline->m_cPlay >= pline->m_cPlayMax) {
        CStr::Format(&presult->m_strReason, "max_plays (%d) reached", int(pline->m_cPlayMax));
        return;
    }
    const int32_t cVariant = pline->m_avariant.m_a ? pline->m_avariant.m_c : 0;
    if (cVariant <= 0) {
        CStr::Format(&presult->m_strReason, "line %s~%s not found", StrKeyText(key).Psz(), StrKeyText(voice).Psz());
        return;
    }
    const int32_t ivariant = pline->m_ivariantNext >= 0 && pline->m_ivariantNext < cVariant ? pline->m_ivariantNext : 0;
    if (pkey->m_dtCooldown)
        pkey->m_tickReady = tickNow + TicksFromHundredths(pkey->m_dtCooldown);
    if (cVariant > 1)
        pline->m_ivariantNext =
            int32_t((uint32_t(ivariant) + 1 + IsaacGlobal().NextU32() % uint32_t(cVariant - 1)) % uint32_t(cVariant));
    if (pline->m_dtCooldown)
        pline->m_tickReady = tickNow + TicksFromHundredths(pline->m_dtCooldown);
    if (pline->m_cPlayMax)
        ++pline->m_cPlay;

    const SVldbData::SVariant &variant = pline->m_avariant.m_a[ivariant];
    presult->m_strFile = CStr(variant.m_pszFile);
    presult->m_idLine = variant.m_pszFile ? HashName(variant.m_pszFile) : -1;
    presult->m_secDuration = float(variant.m_dtDuration) * 0.01f;
    presult->m_strReason = CStr();
    presult->m_eventFirst = eventFirstOverride != ~0ull ? eventFirstOverride : pline->m_eventFirst;
    presult->m_eventSecond = pline->m_eventSecond;
}
