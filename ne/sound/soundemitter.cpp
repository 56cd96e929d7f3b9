#include "ne/sound/soundemitter.h"

#include "extern/standin/soundengine/soundengine.h"

#include <algorithm>
#include <cmath>

CSoundEmitter g_soundemitterEngine(kgameobjEngine);

void CSoundEmitter::SetRtpc(uint32_t idRtpc, float value)
{
    auto it = std::find_if(m_aryrtpc.begin(), m_aryrtpc.end(),
                           [idRtpc](const SRtpcEntry &entry) { return entry.m_id == idRtpc; });
    if (it == m_aryrtpc.end()) {
        m_aryrtpc.push_back({idRtpc, value, 1});
        return;
    }
    if (std::fabs(it->m_value - value) <= 0.001f)
        return;
    it->m_value = value;
    it->m_fDirty = 1;
}

void ResetRtpcOnEmitter(CSoundEmitter *pemitter, uint32_t idRtpc)
{
    auto &ary = pemitter->m_aryrtpc;
    auto it = std::find_if(ary.begin(), ary.end(),
                           [idRtpc](const CSoundEmitter::SRtpcEntry &entry) { return entry.m_id == idRtpc; });
    if (it != ary.end()) {
        *it = ary.back();
        ary.pop_back();
    }
    sndeng::ResetRTPCValue(idRtpc, pemitter->m_gameobj);
}

void SetGlobalRtpc(uint64_t gameobj, uint32_t idRtpc, float value)
{
    sndeng::SetRTPCValue(idRtpc, value, gameobj);
}
