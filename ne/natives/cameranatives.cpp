#include "ne/camera/cameradriver.h"
#include "ne/camera/cmanimated.h"
#include "ne/camera/cminterpolated.h"
#include "ne/natives/nativeblock.h"
#include "ne/object/lo.h"

#include <cstdint>

// The natives of the camera modes and the camera driver. Methods without a result take their first
// argument at 0; points and vectors take 16 bytes at 16-byte offsets. Main thread.

namespace {

using NativeBlock::Put;
using NativeBlock::Ref;
using NativeBlock::Val;

CCmInterpolated *PCm(CBasic *pbasic)
{
    return static_cast<CCmInterpolated *>(pbasic);
}

} // namespace

// trigger
void CmInterpolatedTriggerNative(CBasic *pbasic, void *, uint32_t)
{
    PCm(pbasic)->AttachToViewIfPending();
}

// UNTRIGGER
void CmInterpolatedUntriggerNative(CBasic *pbasic, void *, uint32_t)
{
    PCm(pbasic)->DetachSelfFromView();
}

// IS_TRIGGERED -> bool at 0: attached to a view.
void CmInterpolatedIsTriggeredNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    Put<bool>(static_cast<uint8_t *>(pvArgs), PCm(pbasic)->m_pview != nullptr);
}

// CUT_TO_VIEW
void CmInterpolatedCutToViewNative(CBasic *pbasic, void *, uint32_t)
{
    PCm(pbasic)->CutToView();
}

// CUT_TO (pos: Point at 0, eulrot: Vector at 16, radfov: float at 32)
void CmInterpolatedCutToNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    PCm(pbasic)->CutToPlacement(Ref<SVec4>(pb), Ref<SVec4>(pb + 16), Val<float>(pb + 32));
}

// MOVE_TO_XO (pxo: CXo at 0, poslocal: Point at 16, eulrot: Vector at 32, radfov at 48, dthold at
// 52, dtmove at 56, flags at 60)
void CmInterpolatedMoveToXoNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    PCm(pbasic)->MoveToObjectPoint(PLoFromBasic(Val<CBasic *>(pb)), Ref<SVec4>(pb + 16), Ref<SVec4>(pb + 32),
                                   Val<float>(pb + 48), Val<float>(pb + 52), Val<float>(pb + 56),
                                   Val<uint32_t>(pb + 60));
}

// MOVE_TO (pos: Point at 0, eulrot: Vector at 16, radfov at 32, dthold at 36, dtmove at 40, flags
// at 44)
void CmInterpolatedMoveToNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    PCm(pbasic)->MoveTo(Ref<SVec4>(pb), Ref<SVec4>(pb + 16), Val<float>(pb + 32), Val<float>(pb + 36),
                        Val<float>(pb + 40), Val<uint32_t>(pb + 44));
}

// look_at (oid: OID at 0, -1 for nothing; dpos: Vector at 16, dtblend at 32, flags at 36)
void CmInterpolatedLookAtNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    PCm(pbasic)->LookAtNamed(Val<int64_t>(pb), Ref<SVec4>(pb + 16), Val<float>(pb + 32), Val<uint32_t>(pb + 36));
}

// MOVE_ALONG_SHAPE (pshape: CShape at 0, sv: float at 8)
void CmInterpolatedMoveAlongShapeNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    PCm(pbasic)->MoveAlongShape(PLoFromBasic(Val<CBasic *>(pb)), Val<float>(pb + 8));
}

// STOP_MOVE_ALONG_SHAPE
void CmInterpolatedStopMoveAlongShapeNative(CBasic *pbasic, void *, uint32_t)
{
    PCm(pbasic)->StopMoveAlongShape();
}

// FOV_TO (radfov at 0, dt at 4, flags at 8)
void CmInterpolatedFovToNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    PCm(pbasic)->FovTo(Val<float>(pb), Val<float>(pb + 4), Val<uint32_t>(pb + 8));
}

// LOOK_AT_XO (pxo: CXo at 0, dpos: Vector at 16, dtblend at 32, flags at 36)
void CmInterpolatedLookAtXoNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    PCm(pbasic)->LookAtObject(PLoFromBasic(Val<CBasic *>(pb)), Ref<SVec4>(pb + 16), Val<float>(pb + 32),
                              Val<uint32_t>(pb + 36));
}

// trigger of a camera driver (anim: ANID at 0, anim_context: CLo at 8, _arg2: the blend-in seconds
// at 16, a cut when left out)
void CameraDriverTriggerNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    const float dtBlendIn = grfSupplied & 4 ? Val<float>(pb + 16) : 0.0f;
    static_cast<CCameraDriver *>(pbasic)->TriggerByName(Val<uint64_t>(pb), PLoFromBasic(Val<CBasic *>(pb + 8)),
                                                        dtBlendIn);
}

// TRY_TRIGGER -> bool at 0 (anim at 8, anim_context at 16, interp_time at 24, one second when left out)
void CameraDriverTryTriggerNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    const float dtBlendIn = grfSupplied & 4 ? Val<float>(pb + 24) : 1.0f;
    Put<bool>(pb, static_cast<CCameraDriver *>(pbasic)->FTryTrigger(
                      Val<uint64_t>(pb + 8), PLoFromBasic(Val<CBasic *>(pb + 16)), dtBlendIn));
}

// UNTRIGGER of a camera driver: its camera leaves the view and its animation stops.
void CameraDriverUntriggerNative(CBasic *pbasic, void *, uint32_t)
{
    CCm::DetachCameraFromView(static_cast<CCameraDriver *>(pbasic));
}

// trigger of an animated camera mode: attaches to the first view and runs "OnTrigger".
void CmAnimatedTriggerNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CCmAnimated *>(pbasic)->Trigger();
}

// UNTRIGGER of an animated camera mode
void CmAnimatedUntriggerNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CCmAnimated *>(pbasic)->Untrigger();
}

// SMOOTH_TO_TARGET_AT_END (_arg0: Vector at 0)
void CmAnimatedSmoothToTargetAtEndNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    static_cast<CCmAnimated *>(pbasic)->SetSmoothToTargetAtEnd(Ref<SVec4>(static_cast<uint8_t *>(pvArgs)));
}
