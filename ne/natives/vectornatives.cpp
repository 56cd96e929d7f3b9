// Points, vectors and matrices for scripts.

#include "ne/anim/scripterror.h"
#include "ne/math/vec.h"
#include "ne/math/xform.h"
#include "ne/natives/nativebodies.h"

namespace {

constexpr int32_t kScriptErrorSingular = 5;

} // namespace

void NativeLerp4(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &a, const SVec4 &b, float u)
{
    *presult = {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u, a.w + (b.w - a.w) * u};
}

void NativeMidpoint(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &pos1, const SVec4 &pos2)
{
    *presult = {(pos1.x + pos2.x) * 0.5f, (pos1.y + pos2.y) * 0.5f, (pos1.z + pos2.z) * 0.5f,
                (pos1.w + pos2.w) * 0.5f};
}

void NativeMirrorY(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &vec)
{
    *presult = {vec.x, -vec.y, vec.z, 0.0f};
}

void NativeDropZ(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &vec)
{
    *presult = {vec.x, vec.y, 0.0f, vec.w};
}

void NativeMatrixTranspose(const CGlobalNativeCtx *, SXform *presult, const SXform &mat)
{
    const float(*a)[4] = reinterpret_cast<const float(*)[4]>(&mat);
    SXform out;
    float(*o)[4] = reinterpret_cast<float(*)[4]>(&out);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            o[i][j] = a[j][i];
    *presult = out;
}

void NativeMatrixInvert(const CGlobalNativeCtx *, SXform *presult, const SXform &mat)
{
    SXform out;
    if (!SXform::FInvertGaussJordan(mat, out)) {
        RaiseScriptError(kScriptErrorSingular);
        out = g_xformIdentity;
    }
    *presult = out;
}
