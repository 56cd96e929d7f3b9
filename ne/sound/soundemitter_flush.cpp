// The emitters' frame sending: where each is heard from, its distance parameters, occlusion and
// aux send, and then its cached parameters and switches. Runs as the emitter job while the main
// thread leaves emitters alone.

#include "extern/standin/soundengine/soundengine.h"
#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/core/frameclock.h"
#include "ne/math/xform.h"
#include "ne/object/so.h"
#include "ne/reflect/classrec.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinfo.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundrules.h"
#include "ne/sound/soundspace.h"
#include "ne/world/proxysite.h"

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kidRtpcOwnerDistance = 640949982;
constexpr uint32_t kidRtpcHeroDistance = 1941165639;
constexpr uint32_t kidRtpcHeroHeight = 1339875675;
constexpr uint32_t kidRtpcClosingSpeed = 1176520025;
constexpr float kflTolerance = 0.001f;
// The engine takes at most this many positions on one game object.
constexpr int kcMultiPositionMax = 58254;
constexpr int kcidProxySiteFirst = 221, kcidProxySiteLast = 225;

bool FIsCharacter(const CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidStep);
}

// A character, or a proxy site (221 to 225) whose object is one: heard facing the way its body
// faces.
bool FCharacterOwner(CLo *plo)
{
    if (!plo)
        return false;
    if (FIsCharacter(plo))
        return true;
    const int32_t cid = plo->ClassId();
    return cid >= kcidProxySiteFirst && cid <= kcidProxySiteLast && FIsCharacter(PResolveProxySite(plo));
}

SVec4 PosCenter(CLo *plo)
{
    if (FIsSo(plo))
        return static_cast<const CSo *>(plo)->GetPosCenterLocalWorld();
    const CXo *pxo = PXo(plo);
    return pxo ? pxo->GetPosWorld() : g_vecOrigin;
}

// Top: perpendicular to the front, toward up.
SVec4 TopFromFront(const SVec4 &front)
{
    const SVec4 top = WithW(g_vecZAxis - front * Dot3(g_vecZAxis, front), 0.0f);
    return LengthSq(top) < 1e-12f ? g_vecZAxis : top * (1.0f / Length(top));
}

sndeng::SSoundTransform SoundTransform(const SVec4 &pos, const SVec4 &front)
{
    sndeng::SSoundTransform transform;
    ConvertSoundDir(front, transform.front);
    ConvertSoundDir(TopFromFront(front), transform.top);
    ConvertSoundPos(pos, transform.pos);
    return transform;
}

} // namespace

bool CSoundEmitter::FAnyInstanceWants(uint8_t CSoundInstance::*pf) const
{
    for (const CSoundInstance *pinst = m_pinstHead; pinst; pinst = pinst->m_pinstNext) {
        if (pinst->*pf)
            return true;
    }
    return false;
}

void CSoundEmitter::FlushSingle(float dt)
{
    CSoundEmitterPos *ppos = m_pposHead;
    ppos->UpdateMotion(dt);
    CLo *ploOwner = ppos->m_ploOwner;
    const bool fCharacter = FCharacterOwner(ploOwner);
    const SVec4 pos = ppos->PosWorld();

    SVec4 front = ppos->DirWorld();
    if (fCharacter) {
        if (const CXo *pxo = PXo(ploOwner)) {
            SXform mat;
            pxo->GetMatWorld(mat);
            front = Normalize(WithW(SXform::TransformDir(WithW(ppos->m_dirLocal, 0.0f), mat), 0.0f));
        }
    }
    if (ppos->m_fMoved && FFiniteSound3(pos) && FFiniteSound3(front))
        sndeng::SetPosition(m_gameobj, SoundTransform(pos, front));

    // How far the owner is from the world's origin, in the engine's units.
    SVec4 posOwner = g_vecOrigin;
    if (ploOwner)
        posOwner = fCharacter || ppos->m_iBone < 0 ? PosCenter(ploOwner) : pos;
    const float distOwner = Length(SoundPos(posOwner));
    if (ppos->m_fMoved || std::fabs(distOwner) <= kflTolerance)
        SetRtpc(kidRtpcOwnerDistance, distOwner);
    CLo *ploHero = g_pHero;
    if (ploHero && FAnyInstanceWants(&CSoundInstance::m_fWantsHeroDistance))
        SetRtpc(kidRtpcHeroDistance, Length(SoundPos(PosCenter(ploHero)) - SoundPos(pos)));
    if (ploHero && ploOwner == ploHero)
        SetRtpc(kidRtpcHeroHeight, std::fabs(SoundPos(PosCenter(ploHero)).z));
    if (FAnyInstanceWants(&CSoundInstance::m_fWantsClosingSpeed)) {
        // The listener's motion against the owner's, along the line from the listener.
        const SVec4 velOwner = ploOwner && PXo(ploOwner) ? PXo(ploOwner)->GetVelCenterWorld() : g_vecZero;
        const SVec4 dir = Normalize(SoundPos(pos) - SoundPos(g_soundmanager.m_posListener), g_vecZero);
        SetRtpc(kidRtpcClosingSpeed, Dot3(SoundPos(g_soundmanager.m_vecListenerMotion) - SoundPos(velOwner), dir));
    }

    if (ppos->m_fOcclusionChanged) {
        sndeng::SetObjectObstructionAndOcclusion(m_gameobj, kgameobjListener, 0.0f, ppos->m_occlusion);
        ppos->m_fOcclusionChanged = 0;
    }
    if (ppos->m_hashAuxBus != m_hashAuxLast || std::fabs(ppos->m_levelSend - m_levelAuxLast) > kflTolerance) {
        const sndeng::SAuxSendValue send = {kgameobjListener, SoundIdFromHash(ppos->m_hashAuxBus),
                                            ppos->m_levelSend};
        sndeng::SetGameObjectAuxSendValues(m_gameobj, &send, 1);
        m_hashAuxLast = ppos->m_hashAuxBus;
        m_levelAuxLast = ppos->m_levelSend;
    }
}

void CSoundEmitter::FlushMulti(float dt)
{
    std::vector<sndeng::SSoundTransform> atransform;
    std::vector<sndeng::SObstructionOcclusion> aocclusion;
    bool fMoved = false, fOcclusionChanged = false, fFinite = true;
    int c = 0;
    for (CSoundEmitterPos *ppos = m_pposHead; ppos && c < kcMultiPositionMax; ppos = ppos->m_pposNext, ++c) {
        ppos->UpdateMotion(dt);
        fMoved = fMoved || ppos->m_fMoved;
        const SVec4 pos = ppos->PosWorld();
        const SVec4 front = ppos->DirWorld();
        fFinite = fFinite && FFiniteSound3(pos) && FFiniteSound3(front);
        atransform.push_back(SoundTransform(pos, front));
        aocclusion.push_back({0.0f, ppos->m_occlusion});
        fOcclusionChanged = fOcclusionChanged || ppos->m_fOcclusionChanged;
        ppos->m_fOcclusionChanged = 0;
    }
    const int32_t type = g_psoundrules ? g_psoundrules->MultiPositionType(m_pinstHead->m_hashEvent) : 0;
    if (type == 0)
        return;
    // A point that is not finite holds every point back this frame; they go once it is again.
    if (!fFinite) {
        m_fPositionsChanged = 1;
        return;
    }
    if (fMoved || m_fPositionsChanged)
        sndeng::SetMultiplePositions(m_gameobj, atransform.data(), uint16_t(atransform.size()), type);
    if (fOcclusionChanged || m_fPositionsChanged)
        sndeng::SetMultipleObstructionAndOcclusion(m_gameobj, kgameobjListener, aocclusion.data(),
                                                   uint32_t(aocclusion.size()));
    m_fPositionsChanged = 0;
}

void CSoundEmitter::FlushAll()
{
    const float dt = g_frameclock.m_aclk[CLOCKK_Game].m_dt;
    for (CSoundEmitter *pemitter = s_pemitterHead; pemitter; pemitter = pemitter->m_pemitterNext) {
        if (!pemitter->m_pinstHead || !pemitter->m_pposHead)
            continue;
        if (pemitter->m_emitterk == EMITTERK_Ordinary)
            pemitter->FlushSingle(dt);
        else
            pemitter->FlushMulti(dt);
        pemitter->FlushCache();
    }
}

CSoundInstance *InstanceFromPlayingId(uint32_t idPlaying)
{
    if (idPlaying == 0)
        return nullptr;
    for (CSoundEmitter *pemitter = CSoundEmitter::PFirst(); pemitter; pemitter = pemitter->m_pemitterNext) {
        for (CSoundInstance *pinst = pemitter->m_pinstHead; pinst; pinst = pinst->m_pinstNext) {
            if (pinst->m_idPlaying == idPlaying)
                return pinst;
        }
    }
    return nullptr;
}
