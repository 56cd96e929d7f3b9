// Carrying out the events of an animation's clips.

#include "ne/anim/animation.h"
#include "ne/anim/clipevent.h"
#include "ne/environ/fill.h"
#include "ne/environ/particlesystemnew.h"
#include "ne/object/netrole.h"
#include "ne/object/so.h"
#include "ne/phys/joltobject.h"
#include "ne/phys/shockwaveeffect.h"
#include "ne/ui/ui.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnrequest.h"
#include "ne/world/worldmgr.h"

namespace {

constexpr uint32_t kgrfqEventTargetOne = 0x100808;
constexpr uint32_t kgrfqEventTargetList = 0x200108;
constexpr int32_t kcidLoFirst = 2;
constexpr int32_t kcidLoLast = 450;

bool FInClassRange(const CLo *plo, int32_t cidFirst, int32_t cidLast)
{
    if (!plo)
        return false;
    const int32_t cid = plo->ClassId();
    return cid >= cidFirst && cid <= cidLast;
}

} // namespace

CLo *CAnimation::PFindEventTarget(const SAnimEvent &event, int32_t cidFirst, int32_t cidLast)
{
    CLo *plo = nullptr;
    if (event.cnameTarget == 1 && event.anameTarget) {
        plo = g_worldmgr.PFindObjectByName(kgrfqEventTargetOne, event.anameTarget[0], this, nullptr);
        if (!FInClassRange(plo, cidFirst, cidLast) && PAnimated())
            plo =
                g_worldmgr.PFindObjectByName(kgrfqEventTargetOne, event.anameTarget[0], PAnimated(), nullptr);
    } else if (event.cnameTarget > 0 && event.anameTarget) {
        plo = g_worldmgr.PFindObjectByNameList(kgrfqEventTargetList, event.anameTarget, event.cnameTarget,
                                               this, nullptr);
    }
    return FInClassRange(plo, cidFirst, cidLast) ? plo : nullptr;
}

void CAnimation::DispatchEvents(int32_t direction, const SAnimEvent &event, int32_t)
{
    const bool fForward = direction != kdirAnimEventBackward;
    // Several types act on the animated object itself when the event names no target.
    const auto PTargetOrAnimated = [&](int32_t cidFirst, int32_t cidLast) {
        return event.cnameTarget == 0
                   ? (FInClassRange(PAnimated(), cidFirst, cidLast) ? PAnimated() : nullptr)
                   : PFindEventTarget(event, cidFirst, cidLast);
    };
    switch (event.type) {
    case ANIMEVK_Jolt:
    case ANIMEVK_JoltLooping: {
        const auto *pjolt = static_cast<const SAnimJoltEvent *>(event.PvPayload());
        const bool fLooping = event.type == ANIMEVK_JoltLooping;
        if (!pjolt || (fLooping && m_idJolt != -1))
            break;
        CXo *pxo = PXo(PTargetOrAnimated(kcidXo, kcidXoLast));
        if (!pxo)
            break;
        const int32_t id = CJoltObject::AddJoltOnObject(
            pjolt->joltk, fLooping ? 1 : 0, pxo, g_vecZero, pjolt->dtDuration, pjolt->strength, pjolt->rotZ,
            pjolt->rotY, pjolt->rotX, pjolt->reachA, pjolt->reachB, -1.0f, -1.0f);
        if (fLooping)
            m_idJolt = id;
        break;
    }
    case ANIMEVK_StopJolt:
        CJoltObject::StopJoltById(m_idJolt);
        m_idJolt = -1;
        break;
    case ANIMEVK_TriggerTarget: {
        if (!fForward)
            break;
        CLo *plo = PFindEventTarget(event, kcidLoFirst, kcidLoLast);
        // A proxy site stands for the particle system it hosts.
        if (plo && plo->ClassId() >= kcidProxySite && plo->ClassId() <= kcidSystemicProxySite) {
            plo = PObjectOfClassOrSub(plo, kcidParticleSystemNew, 0);
            if (!PParticleSystemNew(plo))
                break;
        }
        if (!plo)
            break;
        const int32_t cid = plo->ClassId();
        if (cid == kcidParticleSystemNew)
            PParticleSystemNew(plo)->Fire(-1);
        else if (cid == kcidShockwaveEffect)
            g_worldmgr.m_shockwavemgr.ApplyShockwave(static_cast<CShockwaveEffect *>(plo));
        else if (cid == kcidFill)
            static_cast<CFill *>(plo)->Activate();
        else if (cid >= kcidUi && cid <= kcidUiLast)
            static_cast<CUi *>(plo)->Close();
        break;
    }
    case ANIMEVK_AddTarget:
    case ANIMEVK_RemoveTarget: {
        CLo *plo = PFindEventTarget(event, kcidLoFirst, kcidLoLast);
        if (!plo)
            break;
        if ((event.type == ANIMEVK_AddTarget) == fForward)
            plo->RequestAdd();
        else
            plo->RequestRemove();
        break;
    }
    case ANIMEVK_BreakEvent:
    case ANIMEVK_BreakEventSecondary: {
        auto *pso = static_cast<CSo *>(PTargetOrAnimated(kcidSo, kcidSoLast));
        if (!pso || !FNetRoleAllows(CLo::GetNetRoleOfRoot(PAnimated()), pso->GetNetRole()))
            break;
        if (event.type == ANIMEVK_BreakEventSecondary) {
            pso->TriggerBreakEventSecondary(event.payload, nullptr, 0, 0);
            break;
        }
        if (const auto *pbreak = static_cast<const SAnimBreakEvent *>(event.PvPayload()))
            pso->TriggerBreakEvent(pbreak->hashPart, pbreak->ahashKey, pbreak->chashKey, 0);
        break;
    }
    default:
        break;
    }
}
