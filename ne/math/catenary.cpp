#include "ne/math/catenary.h"

#include "ne/core/ary.h"
#include "ne/math/curve.h"
#include "ne/math/vec.h"

#include <cmath>
#include <limits>

namespace {

// The curve is solved in metres.
constexpr double s_dMetresPerUnit = 0.01;
constexpr double s_dUnitsPerMetre = 100.0;
// A horizontal span below this (units) counts as none.
constexpr double s_dSpanNearlyZero = 1e-4;

// The catenary from s to e in metres: span r, rise dz, horizontal unit
// direction, parameter c and the horizontal distance x0 from s to the
// lowest point. Solved in double: near-vertical spans put the lowest point
// far away, where single precision loses the shape to cancellation.
struct SCatenary
{
    bool fStraight;
    double r;
    double dz;
    double dirX;
    double dirY;
    double c;
    double x0;

    // Height above s at horizontal distance u, c (cosh((u - x0)/c) - cosh(x0/c))
    // written as a product so that it is exactly 0 at u = 0.
    double Height(double u) const
    {
        return 2.0 * c * std::sinh(u / (2.0 * c)) * std::sinh((u - 2.0 * x0) / (2.0 * c));
    }
    // Arc length from s to e.
    double ArcLength() const
    {
        return 2.0 * c * std::cosh((r - 2.0 * x0) / (2.0 * c)) * std::sinh(r / (2.0 * c));
    }
};

SCatenary SolveCatenary(const SVec4 &s, const SVec4 &e, const SVec4 &shape)
{
    SCatenary cat{};
    const double hx = double(e.x) - double(s.x);
    const double hy = double(e.y) - double(s.y);
    const double span = std::sqrt(hx * hx + hy * hy);
    cat.r = span * s_dMetresPerUnit;
    cat.dz = (double(e.z) - double(s.z)) * s_dMetresPerUnit;
    if (span > 0.0) {
        cat.dirX = hx / span;
        cat.dirY = hy / span;
    }
    cat.c = double(shape.x) / (double(shape.z) * double(shape.y));
    if (!(span >= s_dSpanNearlyZero) || !(cat.c > 0.0) || !std::isfinite(cat.c)) {
        cat.fStraight = true;
        return cat;
    }
    cat.x0 = 0.5 * cat.r - cat.c * std::asinh(cat.dz / (2.0 * cat.c * std::sinh(cat.r / (2.0 * cat.c))));
    cat.fStraight = !std::isfinite(cat.x0) || !std::isfinite(cat.ArcLength());
    return cat;
}

// s plus an offset given in metres.
SVec4 OffsetPoint(const SVec4 &s, const SCatenary &cat, double u, double height)
{
    const double h = u * s_dUnitsPerMetre;
    return {float(double(s.x) + h * cat.dirX), float(double(s.y) + h * cat.dirY),
            float(double(s.z) + height * s_dUnitsPerMetre), s.w};
}

SCurveKey *AppendKey(CAry<SCurveKey> &aryKey, const SVec4 &pos, float time)
{
    SCurveKey *pkey = aryKey.PAppend();
    *pkey = SCurveKey{};
    pkey->pos = pos;
    pkey->time = time;
    return pkey;
}

// Sample count for an arc of the given length in units; 0 when it is not a
// representable int.
int CSampleArc(double length, float spacing)
{
    const double n = std::ceil(length / double(spacing));
    if (!(n >= double(std::numeric_limits<int>::min()) && n <= double(std::numeric_limits<int>::max())))
        return 0;
    return int(n);
}

} // namespace

SCurveKey *CurveShapeAsinh(const SVec4 &a, const SVec4 &b, const SVec4 &shape, float spacing,
                           CAry<SCurveKey> &aryKey)
{
    const SCatenary cat = SolveCatenary(a, b, shape);
    AppendKey(aryKey, a, 0.0f);
    if (cat.fStraight) {
        const SVec4 ab = b - a;
        const double length = std::sqrt(double(ab.x) * ab.x + double(ab.y) * ab.y + double(ab.z) * ab.z);
        const int n = CSampleArc(length, spacing);
        for (int i = 1; i < n; ++i)
            AppendKey(aryKey, a + ab * (float(i) / float(n)), float(i) / float(n));
        return AppendKey(aryKey, b, 1.0f);
    }
    const double L = cat.ArcLength();
    const int n = CSampleArc(s_dUnitsPerMetre * L, spacing);
    const double arcToVertex = cat.c * std::sinh(cat.x0 / cat.c);
    for (int i = 1; i < n; ++i) {
        const double si = double(i) * L / double(n);
        const double u = cat.x0 + cat.c * std::asinh((si - arcToVertex) / cat.c);
        AppendKey(aryKey, OffsetPoint(a, cat, u, cat.Height(u)), float(i) / float(n));
    }
    return AppendKey(aryKey, b, 1.0f);
}

void CurveShapeAsinhPoint(SVec4 &out, const SVec4 &q, const SVec4 &p, const SVec4 &shape, float x)
{
    const SCatenary cat = SolveCatenary(q, p, shape);
    const double s = double(x) * s_dMetresPerUnit;
    if (cat.fStraight) {
        // Along the straight line by the horizontal fraction; a vertical
        // line has no horizontal measure and stays at q.
        const double f = cat.r * s_dUnitsPerMetre >= s_dSpanNearlyZero ? s / cat.r : 0.0;
        out = {float(q.x + f * (double(p.x) - q.x)), float(q.y + f * (double(p.y) - q.y)),
               float(q.z + f * (double(p.z) - q.z)), q.w};
        return;
    }
    out = OffsetPoint(q, cat, s, cat.Height(s));
}
