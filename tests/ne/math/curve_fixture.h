#pragma once

#include "ne/core/ary.h"
#include "ne/math/curve.h"

#include <initializer_list>

namespace mathtest {

// A curve with its own keys, distances and basis.
struct SCurveFixture
{
    CAry<SCurveKey> aryKey;
    CAry<float> aryDist;
    SXform basis = g_xformIdentity;
    CCurve curve;

    SCurveFixture() { curve.InitUnset(); }
    SCurveFixture(const SCurveFixture &) = delete;
    SCurveFixture &operator=(const SCurveFixture &) = delete;

    static SCurveKey Key(float t, const SVec4 &pos, const SVec4 &tanIn = g_vecZero,
                         const SVec4 &tanOut = g_vecZero)
    {
        SCurveKey k{};
        k.pos = WithW(pos, 1.0f);
        k.tanIn = tanIn;
        k.tanOut = tanOut;
        k.time = t;
        return k;
    }

    // Key with one tangent on both sides.
    static SCurveKey KeyTan(float t, const SVec4 &pos, const SVec4 &tan) { return Key(t, pos, tan, tan); }

    CCurve &Build(uint8_t kind, bool fLoop, std::initializer_list<SCurveKey> keys)
    {
        aryKey.Free();
        for (const SCurveKey &k : keys)
            aryKey.Append(k);
        return Rebuild(kind, fLoop);
    }

    CCurve &Rebuild(uint8_t kind, bool fLoop)
    {
        SCurveHeader header;
        SCurveHeader::Init(header);
        header.kind = kind;
        header.loop = fLoop ? 1 : 0;
        header.count = aryKey.C();
        header.keys = aryKey.m_pv;
        curve.Reset();
        curve.SetKeys(header, aryDist, basis);
        return curve;
    }

    // The linear two-key curve (0, 0, 0) at 0 to (10, 0, 0) at 2.
    CCurve &Line(bool fLoop = false)
    {
        return Build(CURVEK_Linear, fLoop, {Key(0, {0, 0, 0, 1}), Key(2, {10, 0, 0, 1})});
    }

    // An S-shaped Hermite curve over five keys at times 0 to 4.
    CCurve &Wiggle()
    {
        return Build(CURVEK_Hermite, false,
                     {KeyTan(0, {0, 0, 0, 1}, {4, 6, 0, 0}), KeyTan(1, {5, 5, 1, 1}, {5, 0, 0, 0}),
                      KeyTan(2, {10, 0, 2, 1}, {5, -3, 1, 0}), KeyTan(3, {15, -5, 2, 1}, {5, 2, 0, 0}),
                      KeyTan(4, {20, 4, 0, 1}, {3, 6, -1, 0})});
    }
};

} // namespace mathtest
