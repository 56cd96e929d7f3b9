#include "ne/damage/targetwire.h"

#include "ne/coop/netobjref.h"
#include "ne/damage/target.h"
#include "ne/object/lo.h"
#include "ne/traverse/traversalref.h"

namespace {

constexpr int kcbitTargetKind = 4;
constexpr int kcbitTargetJoint = 10;
constexpr int kcbitNetId = 32;
constexpr int kTargetKindWireMax = 14; // kind + 1 must fit its 4 bits

void WriteObjRef(CBitWriter &writer, const CLo *pobj)
{
    SNetObjRef ref;
    ref.SetFromPart(pobj);
    ref.Write(writer);
}

// An interaction object that cannot be named on the network is named by its
// parent; one that asks not to be named gives the null reference.
const CLo *PInteractRefObject(const CLo *pobj)
{
    if (!pobj || pobj->m_fNoNetRef)
        return nullptr;
    return SNetObjRef::FCanSetFromPart(pobj) ? pobj : pobj->PParent();
}

} // namespace

void WriteTarget(CBitWriter &writer, const CTarget *ptarget)
{
    const int kind = ptarget ? int(ptarget->m_targetk) : -1;
    if (kind < -1 || kind > kTargetKindWireMax) {
        writer.WriteBits(0, kcbitTargetKind); // a damaged kind goes out as the null target
        return;
    }
    writer.WriteBits(uint32_t(kind + 1), kcbitTargetKind);
    if (kind == -1)
        return;
    const CTarget &target = *ptarget;
    switch (target.m_targetk) {
    case TARGETK_StepHit:
        writer.WriteBits(NetIdOf(target.PObject()), kcbitNetId);
        break;
    case TARGETK_StepMiss:
        writer.WriteBits(NetIdOf(target.PObject()), kcbitNetId);
        writer.WriteWords4(target.VectorGet());
        break;
    case TARGETK_Point:
        writer.WriteQuantizedVec3(target.PosGet(), g_aquantTargetWorldPoint);
        break;
    case TARGETK_Object:
        WriteObjRef(writer, target.PAnchorObject());
        writer.WriteQuantizedVec3(target.VectorGet(), g_aquantTargetLocalPoint);
        break;
    case TARGETK_Normal:
        writer.WriteQuantizedDir(target.VectorGet(), g_quantTargetDir);
        break;
    case TARGETK_RangedHit:
    case TARGETK_RangedMiss:
        WriteObjRef(writer, target.PAnchorObject());
        writer.WriteVec3Raw(target.RangedOffsetGet());
        writer.WriteBits(uint32_t(target.JntidGet() + 1), kcbitTargetJoint);
        break;
    case TARGETK_StepParkour:
        writer.WriteBits(NetIdOf(target.PObject()), kcbitNetId);
        STraversalRef::Write(writer, target.m_traversal);
        break;
    case TARGETK_Interact:
        WriteObjRef(writer, PInteractRefObject(target.PInteract()));
        break;
    case TARGETK_MeleeTargetHit:
    case TARGETK_MeleeTargetMiss:
        WriteObjRef(writer, target.PMeleeTargetObject());
        break;
    case TARGETK_TargetList: {
        // Only what the 4-bit count can announce goes out, so the stream stays whole.
        const CAry<CTarget *> &aryTargets = *target.PTargetList();
        const int c = aryTargets.C() < kcTargetListWireMax ? aryTargets.C() : kcTargetListWireMax;
        writer.WriteBits(uint32_t(c), kcbitTargetKind);
        for (int i = 0; i < c; ++i)
            WriteTarget(writer, aryTargets[i]);
        break;
    }
    default: // kinds 12 to 14 carry nothing more
        break;
    }
}
