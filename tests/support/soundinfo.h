#pragma once

#include "ne/sound/soundinfo.h"

#include <algorithm>
#include <vector>

// A sound-info table laid out as a pack lays it out, over arrays the test fills; Bind sorts them
// and makes the table current, the destructor leaves none current.
struct STestSoundInfo
{
    STestSoundInfo() = default;
    STestSoundInfo(std::vector<SSoundInfoData::SName> aname, std::vector<SSoundInfoData::SEventInfo> aevent = {})
        : m_aname(std::move(aname)), m_aevent(std::move(aevent))
    {
        Bind();
    }
    STestSoundInfo(const STestSoundInfo &) = delete;
    STestSoundInfo &operator=(const STestSoundInfo &) = delete;
    ~STestSoundInfo()
    {
        if (g_psoundinfo == &m_info)
            g_psoundinfo = nullptr;
    }

    void Bind()
    {
        std::sort(m_aname.begin(), m_aname.end(), [](auto &a, auto &b) { return a.m_hash < b.m_hash; });
        std::sort(m_aevent.begin(), m_aevent.end(), [](auto &a, auto &b) { return a.m_id < b.m_id; });
        std::sort(m_asound.begin(), m_asound.end(), [](auto &a, auto &b) { return a.m_hash < b.m_hash; });
        m_info.m_listname = {m_aname.data(), int32_t(m_aname.size())};
        m_info.m_listevent = {m_aevent.data(), int32_t(m_aevent.size())};
        m_info.m_listsound = {m_asound.data(), int32_t(m_asound.size())};
        g_psoundinfo = &m_info;
    }
    // A name (and, for an event, its information) added to the bound table.
    void AddName(uint64_t hash, uint32_t id)
    {
        m_aname.push_back({hash, id});
        Bind();
    }
    void AddEvent(uint64_t hash, uint32_t id, uint32_t idStop, bool fLooping)
    {
        m_aname.push_back({hash, id});
        m_aevent.push_back({id, idStop, uint32_t(fLooping)});
        Bind();
    }

    std::vector<SSoundInfoData::SName> m_aname;
    std::vector<SSoundInfoData::SEventInfo> m_aevent;
    std::vector<SSoundInfoData::SSoundEntry> m_asound;
    SSoundInfoData m_info;
};
