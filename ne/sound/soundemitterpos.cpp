#include "ne/sound/soundemitterpos.h"

#include "ne/core/slotheap.h"
#include "ne/object/lo.h"
#include "ne/sound/slotheaps.h"
#include "ne/sound/soundemitter.h"

#include <cfloat>
#include <new>
#include <unordered_map>

namespace {

// The object-emitter map: every object's positions, one per bone and offset. Main thread.
std::unordered_multimap<const CLo *, CSoundEmitterPos *> &MpObjectEmitter()
{
    static std::unordered_multimap<const CLo *, CSoundEmitterPos *> s_mp;
    return s_mp;
}

void *PvWatcherEntry(IPtrSetWatcher *pwatcher)
{
    return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(pwatcher) | CPtrSet::kgrfWatcher);
}

} // namespace

CSoundEmitterPos *CSoundEmitterPos::PNew(CSoundEmitter *pemitter, CLo *ploOwner, int32_t iBone,
                                         const SVec4 &offset)
{
    static_assert(sizeof(CSoundEmitterPos) <= 208 && alignof(CSoundEmitterPos) <= 16);
    void *pv = g_slotheapSoundEmitterPos.PvAlloc();
    if (!pv)
        return nullptr;
    auto *ppos = new (pv) CSoundEmitterPos;
    ppos->m_iBone = iBone;
    ppos->m_offset = offset;
    ppos->m_posLast = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    ppos->SetOwner(ploOwner);
    pemitter->AppendPos(ppos);
    return ppos;
}

void CSoundEmitterPos::SetOwner(CLo *plo)
{
    if (plo == m_ploOwner)
        return;
    if (m_ploOwner)
        m_ploOwner->referrers.Remove(PvWatcherEntry(this));
    m_ploOwner = plo;
    if (m_ploOwner)
        m_ploOwner->referrers.Add(PvWatcherEntry(this));
}

void CSoundEmitterPos::Release()
{
    if (m_cRef > 0)
        --m_cRef;
}

void CSoundEmitterPos::ReleaseFromObject()
{
    if (m_fInMap) {
        auto &mp = MpObjectEmitter();
        auto [itFirst, itLast] = mp.equal_range(m_ploOwner);
        for (auto it = itFirst; it != itLast; ++it) {
            if (it->second == this) {
                mp.erase(it);
                break;
            }
        }
        m_fInMap = 0;
        Release();
    }
    SetOwner(nullptr);
}

void CSoundEmitterPos::OnTargetGone(void *)
{
    ReleaseFromObject();
}

void CSoundEmitterPos::Free()
{
    if (m_fInMap || m_ploOwner)
        ReleaseFromObject();
    m_pemitter->UnlinkPos(this);
    this->~CSoundEmitterPos();
    g_slotheapSoundEmitterPos.Free(this);
}

CSoundEmitterPos *AcquireObjectEmitter(CLo *plo, int32_t iBone, const SVec4 &offset)
{
    if (!plo)
        return nullptr;
    auto &mp = MpObjectEmitter();
    auto [itFirst, itLast] = mp.equal_range(plo);
    for (auto it = itFirst; it != itLast; ++it) {
        CSoundEmitterPos *ppos = it->second;
        if (ppos->m_iBone == iBone && ppos->m_offset.x == offset.x && ppos->m_offset.y == offset.y &&
            ppos->m_offset.z == offset.z)
            return ppos;
    }
    CSoundEmitter *pemitter = CSoundEmitter::PNew(EMITTERK_Ordinary, nullptr);
    if (!pemitter)
        return nullptr;
    CSoundEmitterPos *ppos = CSoundEmitterPos::PNew(pemitter, plo, iBone, offset);
    if (!ppos)
        return nullptr; // the empty emitter goes at the next emitter update
    ppos->m_fInMap = 1;
    ppos->AddRef();
    mp.emplace(plo, ppos);
    return ppos;
}
