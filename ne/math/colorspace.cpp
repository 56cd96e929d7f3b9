#include "ne/math/colorspace.h"

#include "ne/math/xform.h"

#include <cmath>

namespace {

// The Bradford cone-response matrix and its inverse for row vectors: the
// transposes of the published column-form matrices.
constexpr SXform s_xformBradford = {{
    {0.8951f, -0.7502f, 0.0389f, 0.0f},
    {0.2664f, 1.7135f, -0.0685f, 0.0f},
    {-0.1614f, 0.0367f, 1.0296f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
}};
constexpr SXform s_xformBradfordInv = {{
    {0.9869929f, 0.4323053f, -0.0085287f, 0.0f},
    {-0.1470543f, 0.5183603f, 0.0400428f, 0.0f},
    {0.1599627f, 0.0492912f, 0.9684867f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
}};

// Primaries whose matrix has a smaller determinant (chromaticities in
// [0, 1]) are collinear up to rounding: their scales would be meaningless.
constexpr float s_flPrimariesDetMin = 1e-6f;

// Below this a divisor has no usable reciprocal.
bool FUsableDivisor(float x)
{
    return std::fabs(x) >= g_flSmallestNormal && std::isfinite(x);
}

bool FFinite(const SVec4 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// XYZ of a chromaticity at luminance 1.
SVec4 XyzOfWhite(float x, float y)
{
    const float inv = RecipEst(y);
    return {x * inv, 1.0f, (1.0f - x - y) * inv, 0.0f};
}

} // namespace

bool RgbToXyzMatrix(SXform &out, const SChromaticities &c)
{
    out = g_xformIdentity;
    if (!FUsableDivisor(c.fWhiteY))
        return false;
    const SVec4 r = {c.fRedX, c.fRedY, 1.0f - c.fRedX - c.fRedY, 0.0f};
    const SVec4 g = {c.fGreenX, c.fGreenY, 1.0f - c.fGreenX - c.fGreenY, 0.0f};
    const SVec4 b = {c.fBlueX, c.fBlueY, 1.0f - c.fBlueX - c.fBlueY, 0.0f};
    const SVec4 w = XyzOfWhite(c.fWhiteX, c.fWhiteY);

    // s [r; g; b] = w through the cofactor inverse of the primaries' matrix.
    const SVec4 cr = Cross(g, b);
    const SVec4 cg = Cross(b, r);
    const SVec4 cb = Cross(r, g);
    const float det = Dot3(cb, b);
    if (!(std::fabs(det) >= s_flPrimariesDetMin))
        return false;
    const float inv = RecipEst(det);
    SXform m;
    m.row[0] = r * (Dot3(w, cr) * inv);
    m.row[1] = g * (Dot3(w, cg) * inv);
    m.row[2] = b * (Dot3(w, cb) * inv);
    m.row[3] = g_vecOrigin;
    if (!FFinite(m.row[0]) || !FFinite(m.row[1]) || !FFinite(m.row[2]))
        return false;
    out = m;
    return true;
}

bool ChromaticAdaptationMatrix(SXform &out, const SVec4 &whiteSrc, const SVec4 &whiteDst)
{
    out = g_xformIdentity;
    if (!FUsableDivisor(whiteSrc.y) || !FUsableDivisor(whiteDst.y))
        return false;
    const SVec4 coneSrc = SXform::TransformDir(XyzOfWhite(whiteSrc.x, whiteSrc.y), s_xformBradford);
    const SVec4 coneDst = SXform::TransformDir(XyzOfWhite(whiteDst.x, whiteDst.y), s_xformBradford);
    if (!FUsableDivisor(coneSrc.x) || !FUsableDivisor(coneSrc.y) || !FUsableDivisor(coneSrc.z))
        return false;
    const SVec4 gain = coneDst * Store(RecipM(Load(coneSrc)));
    if (!FFinite(gain))
        return false;

    // Bradford x diag(gain) x inverse Bradford: scaling the rows of the
    // inverse applies the diagonal.
    SXform scaledInv = s_xformBradfordInv;
    scaledInv.row[0] *= gain.x;
    scaledInv.row[1] *= gain.y;
    scaledInv.row[2] *= gain.z;
    SXform m;
    SXform::Multiply(m, s_xformBradford, scaledInv);
    m.row[3] = g_vecOrigin;
    out = m;
    return true;
}
