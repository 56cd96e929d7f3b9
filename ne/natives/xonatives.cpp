// The member natives of transform objects. Each block holds the result at 0 (when there is one),
// then the parameters at their aligned offsets. Main thread.

#include "ne/anim/modelskeleton.h"
#include "ne/natives/nativeblock.h"
#include "ne/object/jointthunk.h"
#include "ne/object/outlineparams.h"
#include "ne/object/so.h"
#include "ne/object/wispenparams.h"
#include "ne/script/splicestruct.h"

#include <cstdint>

namespace {

using NativeBlock::Val;

constexpr uint64_t koidNil = ~0ull; // a joint left out: the object's own transform

uint64_t JointOrNil(const uint8_t *pb, uint32_t grfSupplied, uint32_t grfArg)
{
    return grfSupplied & grfArg ? Val<uint64_t>(pb) : koidNil;
}

} // namespace

// SET_SOUND_PARAMETER (group: OID at 0, gvalue: float at 8, oidjnt: OID = nil at 16)
void XoSetSoundParameterNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    CSo::SetBoneSoundParam(PLoFromBasic(pbasic), Val<uint64_t>(pb), Val<float>(pb + 8),
                           JointOrNil(pb + 16, grfSupplied, 1u << 2));
}

// RESET_SOUND_PARAMETER (group: OID at 0, the joint: OID = nil at 8)
void XoResetSoundParameterNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    CSo::ResetBoneSoundParam(PLoFromBasic(pbasic), Val<uint64_t>(pb),
                             JointOrNil(pb + 8, grfSupplied, 1u << 1));
}

// SET_SOUND_SWITCH (group: OID at 0, value: OID at 8, oidjnt: OID = nil at 16)
void XoSetSoundSwitchNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    CSo::SetBoneSoundSwitch(PLoFromBasic(pbasic), Val<uint64_t>(pb), Val<uint64_t>(pb + 8),
                            JointOrNil(pb + 16, grfSupplied, 1u << 2));
}

// SET_SOUND_SWITCH_ENUM (group: OID at 0, nvalue: int at 8) on the object's own transform
void XoSetSoundSwitchEnumNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    CSo::SetBoneSoundSwitchFromEnum(PLoFromBasic(pbasic), Val<uint64_t>(pb), Val<int32_t>(pb + 8), koidNil);
}

// PREDICT (_arg0: CSysTime at 8, systpredict: CSysTime at 12) -> Struct at 0: the prediction
// from the current game time to systpredict. The first time has no name because no reading
// of it exists: the prediction always starts now, so it is taken and left unused.
void XoPredictNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    const CXo *pxo = static_cast<const CXo *>(pbasic);
    NativeBlock::StoreStruct(pb, pxo->PPredictedTransformStruct(Val<int32_t>(pb + 12)));
}

// SNAP_TO_GROUND () on a solid object
void SoSnapToGroundNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CSo *>(PLoFromBasic(pbasic))->SnapToGround();
}

// IS_NEAR_GROUND (lmdz: CLm at 16) -> bool at 0
void SoIsNearGroundNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    const SVec4 lmdz = Val<SVec4>(pb + 16);
    NativeBlock::Put<bool>(pb, static_cast<const CSo *>(PLoFromBasic(pbasic))->FIsNearGround(lmdz));
}

namespace {

CWispenParams *PWispenArg(const uint8_t *pb)
{
    CBasic *pbasic = Val<CBasic *>(pb);
    return pbasic && pbasic->ClassId() == kcidWispenParams ? static_cast<CWispenParams *>(pbasic) : nullptr;
}

COutlineParams *POutlineArg(const uint8_t *pb)
{
    CBasic *pbasic = Val<CBasic *>(pb);
    return pbasic && pbasic->ClassId() == kcidOutlineParams ? static_cast<COutlineParams *>(pbasic) : nullptr;
}

} // namespace

// APPLY_WISPEN_PARAMS (pwispenp: CWispenParams at 0)
void SoApplyWispenParamsNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    static_cast<CSo *>(PLoFromBasic(pbasic))
        ->ApplyWispenParams(PWispenArg(static_cast<const uint8_t *>(pvArgs)));
}

// RETRACT_WISPEN_PARAMS (pwispenp: CWispenParams at 0)
void SoRetractWispenParamsNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    static_cast<CSo *>(PLoFromBasic(pbasic))
        ->RetractWispenParams(PWispenArg(static_cast<const uint8_t *>(pvArgs)));
}

// APPLY_OUTLINE_PARAMS (poutlp: COutlineParams at 0)
void SoApplyOutlineParamsNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    static_cast<CSo *>(PLoFromBasic(pbasic))
        ->ApplyOutlineParams(POutlineArg(static_cast<const uint8_t *>(pvArgs)));
}

// RETRACT_OUTLINE_PARAMS (poutlp: COutlineParams at 0)
void SoRetractOutlineParamsNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    static_cast<CSo *>(PLoFromBasic(pbasic))
        ->RetractOutlineParams(POutlineArg(static_cast<const uint8_t *>(pvArgs)));
}

namespace {

CSo *PSoOf(CBasic *pbasic)
{
    return static_cast<CSo *>(PLoFromBasic(pbasic));
}

void FindJoint(CBasic *pbasic, void *pvArgs, int mode)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    NativeBlock::StoreObject(pb, PSoOf(pbasic)->PFindJoint(Val<uint64_t>(pb + 8), mode));
}

} // namespace

// FIND_JOINT (oidjoint: OID at 8) -> CJointThunk at 0; a missing name is logged
void SoFindJointNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    FindJoint(pbasic, pvArgs, CModelSkeleton::kmodeWarn);
}

// FIND_JOINT_NOWARN (oidjoint: OID at 8) -> CJointThunk at 0
void SoFindJointNowarnNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    FindJoint(pbasic, pvArgs, CModelSkeleton::kmodeQuiet);
}

// GET_JOINT_NAME (jntid: JNTID at 8) -> OID at 0
void SoGetJointNameNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    NativeBlock::Put<uint64_t>(pb, PSoOf(pbasic)->GetJointName(Val<int32_t>(pb + 8)));
}

// MATCH_OBJECT_AND_ALWAYS_UPDATE_TEXTURE_STREAMING (pxo: CXo at 0)
void SoMatchObjectNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    CBasic *pbasicOther = Val<CBasic *>(static_cast<const uint8_t *>(pvArgs));
    PSoOf(pbasic)->MatchObject(PXo(PLoFromBasic(pbasicOther)));
}
