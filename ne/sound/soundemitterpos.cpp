#include "ne/sound/soundemitterpos.h"

#include "ne/core/slotheap.h"
#include "ne/math/xform.h"
#include "ne/object/so.h"
#include "ne/sound/slotheaps.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundocclusion.h"
#include "ne/sound/soundspace.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr float kflMovedDistSq = 40.0f * 40.0f;
constexpr float kflOcclusionTolerance = 0.001f;
constexpr float kflDirShortSq = 1e-30f; // shorter directions face along x

// Probe records of positions freed since the last occlusion pass: a query the physics world
// still runs may report into one, so they go back to their heap only when the next pass starts.
std::vector<SoundEmitterQuery *> &AryQueryFreed()
{
    static std::vector<SoundEmitterQuery *> s_ary;
    return s_ary;
}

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
    static_assert(sizeof(SoundEmitterQuery) <= 320 && alignof(SoundEmitterQuery) <= 16);
    if (void *pvQuery = g_slotheapSoundEmitterQuery.PvAlloc()) {
        ppos->m_pquery = new (pvQuery) SoundEmitterQuery;
    } else {
        ppos->~CSoundEmitterPos();
        g_slotheapSoundEmitterPos.Free(ppos);
        return nullptr;
    }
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

bool CSoundEmitterPos::FOnlyTheMapHolds() const
{
    return m_cRef == 1 && m_fInMap && m_pemitter->m_emitterk == EMITTERK_Ordinary;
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
    // A point that outlives its owner stays where the owner last was.
    if (m_posLast.x != FLT_MAX && FFiniteSound3(m_posLast)) {
        m_offset = m_posLast;
        m_iBone = -1;
    }
    ReleaseFromObject();
}

void CSoundEmitterPos::Free()
{
    if (m_fInMap || m_ploOwner)
        ReleaseFromObject();
    m_pemitter->UnlinkPos(this);
    g_soundmanager.ForgetQueuedProbe(this);
    if (m_pquery)
        AryQueryFreed().push_back(m_pquery);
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

void ReturnFreedProbeRecords()
{
    for (SoundEmitterQuery *pquery : AryQueryFreed()) {
        pquery->~SoundEmitterQuery();
        g_slotheapSoundEmitterQuery.Free(pquery);
    }
    AryQueryFreed().clear();
}

bool CSoundEmitterPos::FWorldMatrix(SXform *pmat) const
{
    CLo *plo = m_ploOwner;
    if (const CXoSolve *pxosolve = plo ? PXoSolve(plo) : nullptr) {
        *pmat = pxosolve->PaletteEntry(m_iBone);
        return true;
    }
    if (const CXo *pxo = plo ? PXo(plo) : nullptr) {
        pxo->GetMatWorld(*pmat);
        return true;
    }
    return false;
}

SVec4 CSoundEmitterPos::PosWorld() const
{
    SXform mat;
    const SVec4 pos = WithW(m_offset, 1.0f);
    return FWorldMatrix(&mat) ? WithW(SXform::TransformPoint(pos, mat), 1.0f) : pos;
}

SVec4 CSoundEmitterPos::DirWorld() const
{
    SXform mat;
    const SVec4 dir = WithW(m_dirLocal, 0.0f);
    const SVec4 dirWorld = FWorldMatrix(&mat) ? WithW(SXform::TransformDir(dir, mat), 0.0f) : dir;
    return LengthSq(dirWorld) < kflDirShortSq ? g_vecXAxis : dirWorld * (1.0f / Length(dirWorld));
}

void CSoundEmitterPos::UpdateMotion(float dt)
{
    const SVec4 pos = PosWorld();
    m_fMoved = 0;
    if (FFiniteSound3(pos)) {
        const SVec4 d = WithW(pos - m_posLast, 0.0f);
        // The first look-up starts from far away (FLT_MAX), whose distance overflows to inf.
        const bool fMoved = !(LengthSq(d) <= kflMovedDistSq);
        if (fMoved) {
            m_fMoved = 1;
            m_posLast = pos;
            m_fProbeWanted = 1;
        }
    }
    if (g_soundmanager.m_fListenerMoved)
        m_fProbeWanted = 1;
    const float dOcclusion = m_occlusionTarget - m_occlusion;
    if (std::fabs(dOcclusion) <= kflOcclusionTolerance)
        return;
    const float step = dt > 0.0f ? dt : 0.0f;
    m_occlusion += std::fabs(dOcclusion) <= step ? dOcclusion : (dOcclusion > 0.0f ? step : -step);
    m_fOcclusionChanged = 1;
}

void CSoundEmitterPos::OnProbeDone()
{
    m_occlusionTarget = OcclusionFromRays(this);
    m_pquery->m_idQuery = -1;
    m_pquery->m_cRay = 0;
}

void SetSoundSourceDirection(CSoundEmitterPos *ppos, const SVec4 &dir)
{
    if (ppos)
        ppos->m_dirLocal = WithW(dir, 0.0f);
}
