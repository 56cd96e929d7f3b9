#include "ne/sound/soundemitter.h"

#include "extern/standin/soundengine/soundengine.h"
#include "ne/character/step.h"
#include "ne/core/slotheap.h"
#include "ne/reflect/classrec.h"
#include "ne/sound/soundmanager.h"
#include "ne/reflect/nametable.h"
#include "ne/sound/slotheaps.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinfo.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundrules.h"

#include <algorithm>
#include <cmath>
#include <new>

CSoundEmitter g_soundemitterEngine(kgameobjEngine);
CSoundEmitter *CSoundEmitter::s_pemitterHead = nullptr;

namespace {

constexpr float kflRtpcTolerance = 0.001f;
// A character's sound position nothing but the map holds is let go beyond this distance.
constexpr float kflCharacterKeepDistSq = 6000.0f * 6000.0f;
constexpr int32_t kDeathStateDead = 3;

// Main thread: the game object the next emitter takes.
uint64_t s_gameobjNext = kgameobjFirstEmitter;

} // namespace

bool CSoundEmitter::FKeepMapPosition(const CSoundEmitterPos *ppos) const
{
    CLo *plo = ppos->m_ploOwner;
    if (!plo)
        return false;
    if (FClassIdIsA(plo->ClassId(), kcidStep)) {
        const auto *pstep = static_cast<const CStep *>(plo);
        if (pstep->m_deathState == kDeathStateDead)
            return false;
        const SVec4 d = WithW(ppos->PosWorld() - g_soundmanager.m_posListener, 0.0f);
        return LengthSq(d) <= kflCharacterKeepDistSq;
    }
    return true;
}

CSoundEmitter *CSoundEmitter::PNew(int32_t emitterk, const char *pszName)
{
    static_assert(sizeof(CSoundEmitter) <= 160 && alignof(CSoundEmitter) <= 8);
    void *pv = g_slotheapSoundEmitter.PvAlloc();
    if (!pv)
        return nullptr;
    auto *pemitter = new (pv) CSoundEmitter(s_gameobjNext++, emitterk);
    sndeng::RegisterGameObj(pemitter->m_gameobj, pszName);
    pemitter->m_pemitterNext = s_pemitterHead;
    if (s_pemitterHead)
        s_pemitterHead->m_pemitterPrev = pemitter;
    s_pemitterHead = pemitter;
    return pemitter;
}

void CSoundEmitter::Free()
{
    if (m_emitterk == EMITTERK_SoundRules && g_psoundrules)
        g_psoundrules->ForgetEmitter(this);
    g_soundmanager.ForgetOcclusionStart(this);
    (m_pemitterPrev ? m_pemitterPrev->m_pemitterNext : s_pemitterHead) = m_pemitterNext;
    if (m_pemitterNext)
        m_pemitterNext->m_pemitterPrev = m_pemitterPrev;
    sndeng::UnregisterGameObj(m_gameobj);
    this->~CSoundEmitter();
    g_slotheapSoundEmitter.Free(this);
}

void CSoundEmitter::Update()
{
    CSoundInstance *pinstNext;
    for (CSoundInstance *pinst = m_pinstHead; pinst; pinst = pinstNext) {
        pinstNext = pinst->m_pinstNext;
        pinst->Update();
        if (pinst->m_state == SOUNDINSTS_Finalised && pinst->m_cHandle == 0)
            pinst->Free();
    }
    CSoundEmitterPos *pposNext;
    for (CSoundEmitterPos *ppos = m_pposHead; ppos; ppos = pposNext) {
        pposNext = ppos->m_pposNext;
        if (ppos->m_cRef > 0 && !ppos->FOnlyTheMapHolds())
            continue;
        if (ppos->m_cRef > 0) {
            if (FKeepMapPosition(ppos))
                continue;
            ppos->ReleaseFromObject();
        }
        ppos->Free();
    }
    if (!m_pposHead && !m_pinstHead)
        Free();
}

void CSoundEmitter::UpdateAll()
{
    CSoundEmitter *pemitterNext;
    for (CSoundEmitter *pemitter = s_pemitterHead; pemitter; pemitter = pemitterNext) {
        pemitterNext = pemitter->m_pemitterNext;
        pemitter->Update();
    }
}

void CSoundEmitter::AppendPos(CSoundEmitterPos *ppos)
{
    ppos->m_pemitter = this;
    ppos->m_pposPrev = m_pposTail;
    ppos->m_pposNext = nullptr;
    (m_pposTail ? m_pposTail->m_pposNext : m_pposHead) = ppos;
    m_pposTail = ppos;
    m_fPositionsChanged = 1;
}

void CSoundEmitter::UnlinkPos(CSoundEmitterPos *ppos)
{
    (ppos->m_pposPrev ? ppos->m_pposPrev->m_pposNext : m_pposHead) = ppos->m_pposNext;
    (ppos->m_pposNext ? ppos->m_pposNext->m_pposPrev : m_pposTail) = ppos->m_pposPrev;
    ppos->m_pposNext = ppos->m_pposPrev = nullptr;
    m_fPositionsChanged = 1;
}

void CSoundEmitter::AppendInstance(CSoundInstance *pinst)
{
    pinst->m_pemitter = this;
    pinst->m_pinstPrev = m_pinstTail;
    pinst->m_pinstNext = nullptr;
    (m_pinstTail ? m_pinstTail->m_pinstNext : m_pinstHead) = pinst;
    m_pinstTail = pinst;
}

void CSoundEmitter::UnlinkInstance(CSoundInstance *pinst)
{
    (pinst->m_pinstPrev ? pinst->m_pinstPrev->m_pinstNext : m_pinstHead) = pinst->m_pinstNext;
    (pinst->m_pinstNext ? pinst->m_pinstNext->m_pinstPrev : m_pinstTail) = pinst->m_pinstPrev;
    pinst->m_pinstNext = pinst->m_pinstPrev = nullptr;
}

void CSoundEmitter::SetRtpc(uint32_t idRtpc, float value)
{
    auto it = std::find_if(m_aryrtpc.begin(), m_aryrtpc.end(),
                           [idRtpc](const SRtpcEntry &entry) { return entry.m_id == idRtpc; });
    if (it == m_aryrtpc.end()) {
        m_aryrtpc.push_back({idRtpc, value, 1});
        return;
    }
    if (std::fabs(it->m_value - value) <= kflRtpcTolerance)
        return;
    it->m_value = value;
    it->m_fDirty = 1;
}

void CSoundEmitter::SetRtpcByHash(uint64_t hashRtpc, float value)
{
    if (const uint32_t id = AkIdOrSoundIdFromHash(hashRtpc))
        SetRtpc(id, value);
}

void CSoundEmitter::SetSwitchByHashes(uint64_t hashGroup, uint64_t hashState, bool fDeferred)
{
    const uint32_t idGroup = AkIdOrSoundIdFromHash(hashGroup);
    const uint32_t idState = AkIdOrSoundIdFromHash(hashState);
    if (idGroup && idState)
        SetSwitch(idGroup, idState, fDeferred);
}

void CSoundEmitter::SetSwitch(uint32_t idGroup, uint32_t idState, bool fDeferred)
{
    if (!fDeferred) {
        sndeng::SetSwitch(idGroup, idState, m_gameobj);
        return;
    }
    auto it = std::find_if(m_aryswitch.begin(), m_aryswitch.end(),
                           [idGroup](const SSwitchEntry &entry) { return entry.m_idGroup == idGroup; });
    if (it == m_aryswitch.end()) {
        m_aryswitch.push_back({idGroup, idState, 1});
        return;
    }
    if (it->m_idState == idState)
        return;
    it->m_idState = idState;
    it->m_fDirty = 1;
}

int32_t CSoundEmitter::SetSwitchFromEnum(uint32_t idGroup, int32_t value, bool fDeferred)
{
    const int32_t type = SmallIndexFromAkId(idGroup);
    if (type < 0)
        return -1;
    const uint32_t idState = EnumTableEntry(type, value);
    if (idState == 0)
        return 0;
    SetSwitch(idGroup, idState, fDeferred);
    return 1;
}

void CSoundEmitter::FlushCache()
{
    for (SRtpcEntry &entry : m_aryrtpc) {
        if (!entry.m_fDirty)
            continue;
        sndeng::SetRTPCValue(entry.m_id, entry.m_value, m_gameobj);
        entry.m_fDirty = 0;
    }
    for (SSwitchEntry &entry : m_aryswitch) {
        if (!entry.m_fDirty)
            continue;
        sndeng::SetSwitch(entry.m_idGroup, entry.m_idState, m_gameobj);
        entry.m_fDirty = 0;
    }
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
