#include "ne/anim/animation.h"
#include "ne/anim/animset.h"
#include "ne/anim/clothrecord.h"
#include "ne/core/random.h"
#include "ne/core/slotheap.h"
#include "ne/environ/particleemitterset.h"
#include "ne/environ/particlesystemnew.h"
#include "ne/environ/registeredobjects.h"
#include "ne/nav/pathobstacle.h"
#include "ne/object/netrole.h"
#include "ne/object/so.h"
#include "ne/phys/breakfade.h"
#include "ne/phys/breakfragment.h"
#include "ne/phys/breakinstance.h"
#include "ne/phys/breaksnapcomp.h"
#include "ne/phys/breaktable.h"
#include "ne/phys/breaktimer.h"
#include "ne/phys/joltobject.h"
#include "ne/phys/shockwaveeffect.h"
#include "ne/phys/slotheaps.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/splicecallback.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicesymbol.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundplay.h"
#include "ne/traverse/traversal.h"
#include "ne/world/spawnrequest.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"

#include <algorithm>
#include <cmath>

// Break sequences: a part's states are left one by one, each running its command list; a state
// with a delay advances by itself on a timer.

namespace {

constexpr int32_t kclkGame = 0;
constexpr uint64_t khashStateReset = 0x4d320e6d364aaf64;
constexpr uint64_t khashStateFinal = 0xb6f9e4e5cd8b1b48;
constexpr uint32_t kgrfDetach = kfAttachKeepPos | kfAttachKeepRot | kfAttachKeepVel | kfAttachKeepAngVel;
constexpr float kflDetachSpin = 0.75f;

// Advances a part to a stored state when it fires, while its object lives.
class CCallbackBreakSequenceToState final : public TBreakObjectTimer<g_slotheapCallbackBreakSequenceToState>
{
public:
    void Fire() override
    {
        if (m_pso)
            static_cast<CSo *>(m_pso)->AdvanceBreakPartTo(m_iPart, m_iState, nullptr, 0);
    }

    int32_t m_iPart = 0;
    int32_t m_iState = 0;
};
static_assert(sizeof(CCallbackBreakSequenceToState) <= 88);

bool FStateHasKey(const SBreakPartState &state, const uint64_t *ahashKey, int32_t chashKey)
{
    for (int32_t i = 0; i < state.m_chashKey; ++i) {
        if (std::find(ahashKey, ahashKey + chashKey, state.m_ahashKey[i]) != ahashKey + chashKey)
            return true;
    }
    return false;
}

// A range of model elements a command names, kept within the element numbering.
void ClampRange(int32_t *piFirst, int32_t *piEnd)
{
    *piFirst = std::clamp(*piFirst, 0, kiBreakElementEnd);
    *piEnd = std::clamp(*piEnd, 0, kiBreakElementEnd);
}

} // namespace

void CSo::AdvanceBreakPartTo(int32_t iPart, int32_t iTarget, const uint64_t *ahashKey, int32_t chashKey)
{
    if (!m_pBreakInstance || !m_pBreakInstance->PEntry(iPart))
        return;
    const SBreakPart &part = m_pBreakInstance->m_pdef->m_apart[iPart];
    const int32_t iStart = m_pBreakInstance->m_aentry[size_t(iPart)].m_iState;
    int32_t c = iStart;
    // The instance is looked up again after every command list: a command may destroy the object.
    for (;;) {
        SBreakPartEntry *pentry = m_pBreakInstance ? m_pBreakInstance->PEntry(iPart) : nullptr;
        if (!pentry || c >= iTarget || c >= part.m_cstate || pentry->m_fLocked)
            break;
        if (chashKey > 0 && !FStateHasKey(part.m_astate[c], ahashKey, chashKey))
            break;
        if (pentry->m_iStateLeaving != c) {
            const int32_t iStateLeavingOuter = pentry->m_iStateLeaving;
            pentry->m_iStateLeaving = c;
            RunBreakCommands(iPart, c);
            pentry = m_pBreakInstance ? m_pBreakInstance->PEntry(iPart) : nullptr;
            if (pentry)
                pentry->m_iStateLeaving = iStateLeavingOuter;
            if (!pentry || pentry->m_iState != c)
                break;
        }
        pentry->m_iState = c + 1;
        if (CBreakSnapshotComp *pcomp = PBreakSnapshotCompOwned(this))
            pcomp->SetPartState(iPart, c + 1);
        if (c + 1 == part.m_cstate && part.m_fPersistent && !pentry->m_fCleared)
            g_gamestate.AddDemolishedId(pentry->m_idPersist);
        OnBreakPartChanged(iPart);
        pentry = m_pBreakInstance ? m_pBreakInstance->PEntry(iPart) : nullptr;
        if (!pentry)
            break;
        c = pentry->m_iState;
    }
    const SBreakPartEntry *pentry = m_pBreakInstance ? m_pBreakInstance->PEntry(iPart) : nullptr;
    if (!pentry || pentry->m_iState == iStart || pentry->m_iState >= part.m_cstate)
        return;
    const int32_t iState = pentry->m_iState;
    const float dt = part.m_astate[iState].m_dtAdvance;
    if (dt < 0 || !FNetRoleHasAuthority(GetNetRole()))
        return;
    auto *ptimer = new CCallbackBreakSequenceToState;
    if (!ptimer)
        return;
    TakeObjectRef(&ptimer->m_pso, this);
    ptimer->m_iPart = iPart;
    ptimer->m_iState = iState + 1;
    InitWorldTimer(ptimer, TickBreakDue(dt), kclkGame);
}

void CSo::AdvanceBreakPart(int32_t iPart, const uint64_t *ahashKey, int32_t chashKey)
{
    const SBreakPartEntry *pentry = m_pBreakInstance ? m_pBreakInstance->PEntry(iPart) : nullptr;
    if (pentry && pentry->m_iState < m_pBreakInstance->m_pdef->m_apart[iPart].m_cstate)
        AdvanceBreakPartTo(iPart, pentry->m_iState + 1, ahashKey, chashKey);
}

void CSo::DemolishBreakPart(int32_t iPart, const uint64_t *ahashKey, int32_t chashKey)
{
    if (m_pBreakInstance && m_pBreakInstance->PEntry(iPart))
        AdvanceBreakPartTo(iPart, m_pBreakInstance->m_pdef->m_apart[iPart].m_cstate, ahashKey, chashKey);
}

void CSo::BreakPartToNamedState(int32_t iPart, uint64_t hashState)
{
    if (!m_pBreakInstance || !m_pBreakInstance->PEntry(iPart))
        return;
    const SBreakPart &part = m_pBreakInstance->m_pdef->m_apart[iPart];
    int32_t iTarget = -1;
    if (hashState == khashStateReset) {
        iTarget = 0;
    } else if (hashState == khashStateFinal) {
        iTarget = part.m_cstate;
    } else {
        for (int32_t i = 0; i < part.m_cstate && iTarget < 0; ++i) {
            if (part.m_astate[i].m_hashName == hashState)
                iTarget = i;
        }
    }
    if (iTarget >= 0)
        AdvanceBreakPartTo(iPart, iTarget, nullptr, 0);
}

CLo *CSo::PSpawnBreakExplosion(const void *const *ppdef, const SBreakFrameXform *pxfRecord,
                               uint8_t fChildOfFrame)
{
    const auto *pdata = ppdef ? static_cast<const SLoData *>(*ppdef) : nullptr;
    if (!pdata || !FClassIdIsA(pdata->m_cid, kcidLoData))
        return nullptr;
    SXform xfRecord = g_xformIdentity;
    if (pxfRecord)
        pxfRecord->ToXform(&xfRecord);
    CXo *pxoFrame = nullptr;
    SXform xfFrame;
    GetBreakFrame(&pxoFrame, &xfFrame);
    SXform xf;
    SXform::MultiplyAffine(xf, xfRecord, xfFrame);
    CLo *ploParent = pxoFrame;
    if (!fChildOfFrame) {
        SXform xfWorld, xfFrameWorld;
        pxoFrame->GetMatWorld(xfFrameWorld);
        SXform::MultiplyAffine(xfWorld, xf, xfFrameWorld);
        xf = xfWorld;
        ploParent = nullptr;
    }
    SVec4 pos, scale;
    SXform xfRot;
    SXform::Decompose(xf, &pos, &xfRot, &scale);
    SQuat rot;
    QuatFromMatrix(rot, xfRot);
    SPlacement placement;
    placement.m_aPos[0] = pos.x;
    placement.m_aPos[1] = pos.y;
    placement.m_aPos[2] = pos.z;
    placement.m_aRot[0] = rot.x;
    placement.m_aRot[1] = rot.y;
    placement.m_aRot[2] = rot.z;
    placement.m_aRot[3] = rot.w;
    placement.m_aScale[0] = scale.x;
    placement.m_aScale[1] = scale.y;
    placement.m_aScale[2] = scale.z;
    SSpawnArgs args;
    args.m_pplacement = &placement;
    args.m_fOwned = m_pspawnOwner != nullptr;
    CLo *plo = PLoSpawnComplete(const_cast<SLoData *>(pdata), m_pspawnOwner, ploParent, &args);
    if (CParticleSystemNew *ppsys = PParticleSystemNew(plo))
        ppsys->Fire(-1);
    return plo;
}

void CSo::RunBreakCommands(int32_t iPart, int32_t iState)
{
    if (!m_pBreakInstance || !m_pBreakInstance->PEntry(iPart))
        return;
    const SBreakTable *ptable = m_pBreakInstance->m_pdef;
    const SBreakPart &part = ptable->m_apart[iPart];
    if (iState < 0 || iState >= part.m_cstate)
        return;
    const SBreakPartState &state = part.m_astate[iState];
    for (int32_t iCmd = 0; iCmd < state.m_ccmd; ++iCmd) {
        // A command may have destroyed the object; the rest of the list has nothing to act on.
        if (!m_pBreakInstance || FDestroying())
            return;
        const SBreakCommand &cmd = state.m_acmd[iCmd];
        const bool fSilent = FIsBreakSilent();
        const bool fCondition = cmd.QwN() == ~0ull || FHasAttachmentKind(cmd.QwN());
        int32_t iFirst = cmd.IM(), iEnd = cmd.IS();
        ClampRange(&iFirst, &iEnd);
        switch (cmd.m_brkck) {
        case BRKCK_AddGeom:
            PlayPoseRange(iFirst, iEnd);
            break;
        case BRKCK_RemoveGeom:
            StopPoseRange(iFirst, iEnd);
            break;
        case BRKCK_RemoveGeomFade:
            if (fSilent)
                StopPoseRange(iFirst, iEnd);
            else
                new CBreakFade(this, iFirst, iEnd, cmd.FlN());
            break;
        case BRKCK_AddPhys:
            m_physSet.SetShapesEnabled(iFirst, iEnd, true);
            break;
        case BRKCK_RemovePhys:
            m_physSet.SetShapesEnabled(iFirst, iEnd, false);
            break;
        case BRKCK_AddObject:
        case BRKCK_RemoveObject:
        case BRKCK_RemoveObjectFade: {
            CLo *plo = cmd.IM() < 0 ? this : PGroupLinkedObject(m_pspawnOwner, cmd.IM());
            if (!plo)
                break;
            if (cmd.m_brkck == BRKCK_AddObject) {
                if (FIsSo(plo))
                    static_cast<CSo *>(plo)->m_soFlags |= kfSoAddedByBreak;
                plo->RequestAdd();
            } else if (cmd.m_brkck == BRKCK_RemoveObjectFade && !fSilent && FIsSo(plo)) {
                new CBreakFade(static_cast<CSo *>(plo), -1, -1, cmd.FlS());
            } else {
                plo->RequestRemove();
            }
            break;
        }
        case BRKCK_CallSplice:
            if (spliceEnv) {
                if (const uint8_t *pb = PSpliceSymbolFind(spliceEnv, cmd.QwM(), kVarkProc))
                    RunSpliceFunction(this, *reinterpret_cast<const CLambda *>(pb));
            }
            break;
        case BRKCK_Explode:
            if (!fSilent) {
                CLo *plo = cmd.IM() < 0 ? this : PGroupLinkedObject(m_pspawnOwner, cmd.IM());
                CParticleSystemNew *ppsys = PParticleSystemNew(plo);
                if (ppsys && ppsys->FAdded())
                    ppsys->Fire(-1);
            }
            break;
        case BRKCK_BreakSound:
            if (!fSilent) {
                const float *pivot = part.m_aflPivot;
                // A one-shot: the caller keeps no handle.
                ReleaseSound(
                    PlaySoundOnObjectBone(cmd.QwM(), this, -1, {pivot[0], pivot[1], pivot[2], 1.0f}));
            }
            break;
        case BRKCK_TriggerShockwaveEffect:
            if (!fSilent) {
                CLo *plo = cmd.IM() < 0 ? this : PGroupLinkedObject(m_pspawnOwner, cmd.IM());
                if (plo && plo->ClassId() == kcidShockwaveEffect) {
                    auto *peffect = static_cast<CShockwaveEffect *>(plo);
                    peffect->SetOwner(PBreakableDamageOwner());
                    g_worldmgr.m_shockwavemgr.ApplyShockwave(peffect);
                }
            }
            break;
        case BRKCK_TriggerStandardEffects:
            if (!fSilent) {
                CLo *ploRegistered = PRegisteredObject(cmd.IM());
                CProxyFile *pproxy = ploRegistered ? PResolveObjectRef(ploRegistered, 0) : nullptr;
                CLo *ploEffect = pproxy ? PGroupFirstChild(pproxy) : nullptr;
                if (ploEffect && ploEffect->ClassId() == kcidParticleSystemNew) {
                    ploEffect->ReparentInPlace(this, 0);
                    PParticleSystemNew(ploEffect)->Fire(-1);
                }
            }
            break;
        case BRKCK_SpawnExplode:
            if (!fSilent)
                PSpawnBreakExplosion(static_cast<const void *const *>(cmd.PvM()),
                                     static_cast<const SBreakFrameXform *>(cmd.PvN()), cmd.BP());
            break;
        case BRKCK_SplitGraph:
            RunSplitGraph(iPart, cmd.IM(), cmd.IS());
            break;
        case BRKCK_SpawnFragment:
            if (!fSilent && fCondition)
                PSpawnBreakFragment(static_cast<const SFragmentSpec *>(cmd.PvM()), BreakPivotWorld(iPart),
                                    1.0f, 1.0f);
            break;
        case BRKCK_DetachObject: {
            CSo *psoTarget = PBreakMember(cmd.IM());
            if (!psoTarget)
                break;
            if (fSilent) {
                psoTarget->RequestRemove();
                break;
            }
            psoTarget->m_soFlags |= kfSoAddedByBreak;
            psoTarget->RequestAdd();
            psoTarget->ReparentInPlace(nullptr, kgrfDetach);
            psoTarget->m_physSet.SetCollisionLevel(2);
            psoTarget->SetLinearVelocity(GetVelCenterWorld());
            // Drawn in the order z, y, x.
            const float z = RandFloatRange(-kflDetachSpin, kflDetachSpin);
            const float y = RandFloatRange(-kflDetachSpin, kflDetachSpin);
            const float x = RandFloatRange(-kflDetachSpin, kflDetachSpin);
            psoTarget->SetAngularVelocity(GetAngVelWorld() + SVec4{x, y, z, 0});
            break;
        }
        case BRKCK_BreakSequence:
            if (fCondition)
                AdvanceBreakPart(cmd.IM(), nullptr, 0);
            break;
        case BRKCK_DemolishObject: {
            CSo *psoTarget = fCondition ? PBreakMember(cmd.IM()) : nullptr;
            if (!psoTarget)
                break;
            SBreakContext ctx;
            psoTarget->PushBreakContext(&ctx, fSilent ? 1 : 0, nullptr, nullptr);
            psoTarget->TriggerBreakEventSecondary(~0ull, nullptr, 0, 0);
            SBreakContext::Pop(&ctx);
            break;
        }
        case BRKCK_DemolishSequence:
            if (fCondition)
                DemolishBreakPart(cmd.IM(), nullptr, 0);
            break;
        case BRKCK_CancelSequence:
            if (SBreakPartEntry *pentry = m_pBreakInstance->PEntry(cmd.IM()))
                pentry->m_fLocked = 1;
            break;
        case BRKCK_DemolishRandomSequence: {
            const auto *aiPart = static_cast<const int32_t *>(cmd.PvN());
            const int32_t iPick = aiPart[IsaacGlobal().NextU32() % uint32_t(cmd.IM() + 1)];
            DemolishBreakPart(iPick, nullptr, 0);
            if (!m_pBreakInstance)
                break;
            for (int32_t i = 0; i < ptable->m_cpart; ++i) {
                if (i != iPick)
                    m_pBreakInstance->m_aentry[size_t(i)].m_fLocked = 1;
            }
            break;
        }
        case BRKCK_SeekBreakable:
            if (CSo *psoTarget = PBreakMember(cmd.IM()))
                psoTarget->BreakToNamedState(cmd.QwN(), cmd.QwP(), 0);
            break;
        case BRKCK_TriggerAnim:
        case BRKCK_UntriggerAnim: {
            CSo *psoTarget = PBreakMember(cmd.IM());
            if (!psoTarget)
                break;
            if (CLo *ploAnim = g_worldmgr.PFindAnimationByName(QUERYF_Child, cmd.QwN(), psoTarget, nullptr))
                CLo::Destroy(ploAnim);
            // A silent break shows the animation only when it names the clip whose end it shows;
            // placing the animation at that clip's end is the animation set's, once it has clips.
            if (cmd.m_brkck == BRKCK_TriggerAnim && (!fSilent || cmd.QwP() != ~0ull))
                psoTarget->PSpawnChildFromDefinition(kcidAnimationData, cmd.QwN(),
                                                     psoTarget->PDefinitionTable());
            break;
        }
        case BRKCK_AddParkourSite:
        case BRKCK_RemoveParkourSite:
            if (m_pTraversal)
                m_pTraversal->SetEntriesFlagged(iFirst, iEnd, cmd.m_brkck == BRKCK_RemoveParkourSite);
            break;
        case BRKCK_AddObstacles:
        case BRKCK_RemoveObstacles:
            if (m_pPathObstacle)
                m_pPathObstacle->SetCellsBlocked(iFirst, iEnd, cmd.m_brkck == BRKCK_AddObstacles);
            break;
        case BRKCK_AddParticleMeshes:
        case BRKCK_RemoveParticleMeshes:
            if (m_pParticles)
                m_pParticles->SetEmittersEnabled(iFirst, iEnd, cmd.m_brkck == BRKCK_AddParticleMeshes);
            break;
        case BRKCK_RemoveParticleMeshesFade:
            if (fSilent) {
                if (m_pParticles)
                    m_pParticles->SetEmittersEnabled(iFirst, iEnd, false);
            } else {
                auto *pfade = new CParticleMeshFade;
                TakeObjectRef(&pfade->m_pso, this);
                pfade->m_iFirst = iFirst;
                pfade->m_iEnd = iEnd;
                InitWorldTimer(pfade, TickBreakDue(cmd.FlN()), kclkGame);
            }
            break;
        case BRKCK_Jolt:
            if (!fSilent) {
                const auto *pjolt = static_cast<const uint8_t *>(cmd.PvM());
                int32_t joltk;
                float afl[7];
                std::memcpy(&joltk, pjolt, sizeof(joltk));
                std::memcpy(afl, pjolt + 4, sizeof(afl));
                const float *pivot = part.m_aflPivot;
                CJoltObject::AddJoltOnObject(joltk, 0, this, {pivot[0], pivot[1], pivot[2], pivot[2]}, afl[0],
                                             afl[1], afl[2], afl[3], afl[4], afl[5], afl[6], -1.0f, -1.0f);
            }
            break;
        case BRKCK_AddCloth:
        case BRKCK_RemoveCloth:
            if (m_pAnimSet && m_pAnimSet->m_pcloth) {
                const uint64_t agrf[2] = {cmd.QwN(), cmd.QwP()};
                if (cmd.m_brkck == BRKCK_AddCloth)
                    m_pAnimSet->m_pcloth->AddPieces(cmd.QwM(), agrf);
                else
                    m_pAnimSet->m_pcloth->RemovePieces(cmd.QwM(), agrf);
            }
            break;
        default:
            // Groups and break events are the damage system's; rumbles wait for the hero's
            // controller.
            break;
        }
    }
}
