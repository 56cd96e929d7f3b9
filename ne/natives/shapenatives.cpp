#include "ne/natives/nativeblock.h"
#include "ne/world/shape.h"

#include <cstdint>

// The "POINT_" natives of CShape: each hands back a new point on the shape. The result slot is
// at 0; a float argument takes 4 bytes from 8, a point 16 bytes from 16. Main thread.

namespace {

using NativeBlock::Ref;
using NativeBlock::Val;

void StorePoint(uint8_t *pb, CPointOnShape *ppt)
{
    NativeBlock::StoreObjectCounted(pb, ppt);
}

} // namespace

// POINT_FROM_U (u: float at 8)
void ShapePointFromUNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    StorePoint(pb, PPointFromU(PShapeOf(pbasic), Val<float>(pb + 8)));
}

// POINT_FROM_S (s: float at 8)
void ShapePointFromSNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    StorePoint(pb, PPointFromS(PShapeOf(pbasic), Val<float>(pb + 8)));
}

// POINT_BEGIN
void ShapePointBeginNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    StorePoint(static_cast<uint8_t *>(pvArgs), PPointBegin(PShapeOf(pbasic)));
}

// POINT_END
void ShapePointEndNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    StorePoint(static_cast<uint8_t *>(pvArgs), PPointEnd(PShapeOf(pbasic)));
}

// POINT_AT_DISTANCE_FROM_U (u: float at 8, s: float at 12)
void ShapePointAtDistanceFromUNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    StorePoint(pb, PPointAtDistanceFromU(PShapeOf(pbasic), Val<float>(pb + 8), Val<float>(pb + 12)));
}

// POINT_CLOSEST_ALL (pos: Point at 16)
void ShapePointClosestAllNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    StorePoint(pb, PPointClosestAll(PShapeOf(pbasic), Ref<SVec4>(pb + 16)));
}

// POINT_CLOSEST_FROM_U (pos: Point at 16, u: float at 32)
void ShapePointClosestFromUNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    StorePoint(pb, PPointClosestFromU(PShapeOf(pbasic), Ref<SVec4>(pb + 16), Val<float>(pb + 32)));
}

// POINT_CLOSEST_TO_LINE_SEGMENT_ALL (pos0: Point at 16, pos1: Point at 32)
void ShapePointClosestToLineSegmentAllNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    StorePoint(pb, PPointClosestToLineSegmentAll(PShapeOf(pbasic), Ref<SVec4>(pb + 16), Ref<SVec4>(pb + 32)));
}

// POINT_FURTHEST_IN_SPHERE (pos: Point at 16, sradius: float at 32)
void ShapePointFurthestInSphereNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    StorePoint(pb, PPointFurthestInSphere(PShapeOf(pbasic), Ref<SVec4>(pb + 16), Val<float>(pb + 32)));
}
