#include "ne/camera/view.h"
#include "ne/natives/nativeblock.h"
#include "ne/object/lo.h"

#include <cstdint>
#include <vector>

// The natives of views. A method's result slot is at 0 and its arguments follow, each aligned to
// its kind: a point or vector argument after a 16-byte or smaller result sits at 16. Main thread.

namespace {

using NativeBlock::List;
using NativeBlock::Put;
using NativeBlock::Ref;
using NativeBlock::Val;

constexpr int32_t kLevelCutDefault = 1;
constexpr float kRadiusCanSeeDefault = 100.0f;

CView *PView(CBasic *pbasic)
{
    return static_cast<CView *>(pbasic);
}

// A point or vector result at 0 computed from the point or vector argument at 16.
template <SVec4 (CView::*Mfn)(const SVec4 &) const> void PointFromPoint(CBasic *pbasic, void *pvArgs)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    const SVec4 vec = (PView(pbasic)->*Mfn)(Ref<SVec4>(pb + 16));
    Put<SVec4>(pb, vec);
}

// The characters of a list as world objects; anything else in it is left out.
std::vector<const CLo *> AploFromList(SListView<CBasic *> list)
{
    std::vector<const CLo *> aplo;
    for (CBasic *pbasic : list) {
        if (CLo *plo = PLoFromBasic(pbasic))
            aplo.push_back(plo);
    }
    return aplo;
}

} // namespace

// SET_FOCUS_OVERRIDE (userid: int at 0, so: CSo at 8)
void ViewSetFocusOverrideNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    PView(pbasic)->SetFocusOverride(Val<int32_t>(pb), PLoFromBasic(Val<CBasic *>(pb + 8)));
}

// CLEAR_FOCUS_OVERRIDE
void ViewClearFocusOverrideNative(CBasic *pbasic, void *, uint32_t)
{
    PView(pbasic)->ClearFocusOverride();
}

// SQUARE_SPACE_RADIUS_FROM_CONE_HALF_ANGLE -> float at 0 (radconehalf at 4)
void ViewSquareSpaceRadiusNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    Put<float>(pb, PView(pbasic)->SquareSpaceRadiusFromConeHalfAngle(Val<float>(pb + 4)));
}

void ViewPosWorldFromScreenNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PointFromPoint<&CView::ScreenToWorld>(pbasic, pvArgs);
}
void ViewPosSquareFromScreenNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PointFromPoint<&CView::ScaleByAspect>(pbasic, pvArgs);
}
void ViewPosScreenFromWorldNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PointFromPoint<&CView::ProjectToScreen>(pbasic, pvArgs);
}
void ViewPosWorldFromLocalNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PointFromPoint<&CView::PosWorldFromLocal>(pbasic, pvArgs);
}
void ViewPosLocalFromWorldNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PointFromPoint<&CView::PosLocalFromWorld>(pbasic, pvArgs);
}
void ViewPosPsysViewFromPosUiNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PointFromPoint<&CView::PosPsysViewFromPosUi>(pbasic, pvArgs);
}
void ViewPosPsysViewFromPosWorldNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PointFromPoint<&CView::WorldToView>(pbasic, pvArgs);
}
void ViewVecWorldFromLocalNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PointFromPoint<&CView::VecWorldFromLocal>(pbasic, pvArgs);
}
void ViewVecLocalFromWorldNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PointFromPoint<&CView::VecLocalFromWorld>(pbasic, pvArgs);
}

// POS_WORLD_FROM_UI -> Point at 0 (posui: Point at 16, sfromcm: float at 32)
void ViewPosWorldFromUiNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    const SVec4 pos = PView(pbasic)->PosWorldFromUi(Ref<SVec4>(pb + 16), Val<float>(pb + 32));
    Put<SVec4>(pb, pos);
}

// INSIDE_FRUSTUM -> bool at 0 (pos: Point at 16, sradius: float at 32)
void ViewInsideFrustumNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    Put<bool>(pb, PView(pbasic)->FInsideFrustum(Ref<SVec4>(pb + 16), Val<float>(pb + 32)));
}

// CAN_SEE -> bool at 0 (pos: Point at 16, sradius: float at 32, 100 when left out)
void ViewCanSeeNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    if (!(grfSupplied & 2))
        Put<float>(pb + 32, kRadiusCanSeeDefault);
    Put<bool>(pb, PView(pbasic)->FCanSee(Ref<SVec4>(pb + 16), Val<float>(pb + 32)));
}

// IS_POINT_OBSCURED_BY_STEPS -> bool at 0 (poscheck: Point at 16, then three lists at 32, 40 and 48:
// the characters, the characters to skip and the outline points; a list left out is empty)
void ViewIsPointObscuredByStepsNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    const std::vector<const CLo *> aploStep =
        grfSupplied & 2 ? AploFromList(List<CBasic *>(pb + 32)) : std::vector<const CLo *>{};
    const std::vector<const CLo *> aploSkip =
        grfSupplied & 4 ? AploFromList(List<CBasic *>(pb + 40)) : std::vector<const CLo *>{};
    const SListView<SVec4> outline = grfSupplied & 8 ? List<SVec4>(pb + 48) : SListView<SVec4>{};
    Put<bool>(pb, PView(pbasic)->FIsPointObscuredBySteps(Ref<SVec4>(pb + 16), aploStep.data(), int(aploStep.size()),
                                                         aploSkip.data(), int(aploSkip.size()), outline.m_a,
                                                         outline.m_c));
}

// CUT (cutk: int at 0, 1 when left out; _arg1: Vector at 16, zero when left out)
void ViewCutNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    const int32_t level = grfSupplied & 1 ? Val<int32_t>(pb) : kLevelCutDefault;
    const SVec4 angLook = grfSupplied & 2 ? Ref<SVec4>(pb + 16) : SVec4{};
    PView(pbasic)->Cut(level, angLook);
}

// SET_SHADOW_PLANE of a split-screen view (pos: Point at 0, the origin when left out; normal: Vector at
// 16, straight up when left out)
void ViewSplitScreenSetShadowPlaneNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    const SVec4 pos = grfSupplied & 1 ? Ref<SVec4>(pb) : SVec4{};
    const SVec4 normal = grfSupplied & 2 ? Ref<SVec4>(pb + 16) : SVec4{0.0f, 0.0f, 1.0f, 0.0f};
    static_cast<CViewSplitScreen *>(pbasic)->SetShadowPlane(normal, pos);
}
