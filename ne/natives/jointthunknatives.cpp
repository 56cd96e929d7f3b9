// The member natives of joint handles.

#include "ne/math/vec.h"
#include "ne/natives/nativeblock.h"
#include "ne/object/jointthunk.h"
#include "ne/object/so.h"

// VELOCITY_AT_POINT (pos: Point = (0, 0, 0, 0)) -> Vector: the result at 0, pos at 16. The
// answer is written straight into the result slot.
void JointThunkVelocityAtPointNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    if (!(grfSupplied & 1u))
        NativeBlock::Put<SVec4>(pb + 16, SVec4{0.0f, 0.0f, 0.0f, 0.0f});
    const SVec4 pos = NativeBlock::Val<SVec4>(pb + 16);
    CXo::TransformPosByBone(static_cast<CJointThunk *>(pbasic), NativeBlock::Out<SVec4>(pb), pos);
}
