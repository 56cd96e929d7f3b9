#include "ne/math/shlighting.h"

#include "ne/core/heap.h"
#include "ne/math/scalar.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kflWindowRamp = 952.5985f; // x^4 times this reaches 1 near x = 0.18
constexpr float kflWindowExponentMax = 0.2f;
constexpr float kflWindowXMin = 1e-4f;
constexpr float kflSh4OverSqrt3 = 2.309401f;
constexpr float kflSh2OverSqrt3 = 1.1547005f;
constexpr float kflTwoThirds = 2.0f / 3.0f;
constexpr float kaflRec709[3] = {0.2126f, 0.7152f, 0.0722f};

double AreaElement(double x, double y)
{
    return std::atan2(x * y, std::sqrt(x * x + y * y + 1.0));
}

} // namespace

float ShWindowFactor(float x, float band)
{
    float ramp = kflWindowRamp * x * x * x * x;
    if (ramp > 1.0f)
        ramp = 1.0f;
    const float p = ramp * kflWindowExponentMax;
    const float theta =
        g_flPi * (x > kflWindowXMin ? x : kflWindowXMin) * std::pow(2.0f, p) * std::pow(band, 1.0f - p);
    const float s = std::sin(theta) / theta;
    return s * s * s * s;
}

float SShBands::ApplyWindow(float x, SShBands *pOut) const
{
    const float a = ShWindowFactor(x, 1.0f), b = ShWindowFactor(x, 2.0f);
    for (int i = 1; i < 4; ++i)
        pOut->afl[i] = afl[i] * a;
    for (int i = 4; i < 9; ++i)
        pOut->afl[i] = afl[i] * b;
    return pOut->afl[6];
}

float SShBands::ApplyWindow(float x)
{
    return ApplyWindow(x, this);
}

void PackSh9Rgb(const float *in, float w, SVec4 *aOut)
{
    const float s = kflSh4OverSqrt3;
    for (int c = 0; c < 3; ++c) {
        aOut[c] = {in[9 + c], in[3 + c], in[6 + c], in[c] - kflTwoThirds * in[18 + c]};
        aOut[3 + c] = {s * in[12 + c], s * in[15 + c], 2.0f * in[18 + c], s * in[21 + c]};
    }
    aOut[6] = {kflSh2OverSqrt3 * in[24], kflSh2OverSqrt3 * in[25], kflSh2OverSqrt3 * in[26], w};
}

void LuminanceOfColorRows(const SVec4 *aPacked, SVec4 *aOut)
{
    for (int i = 0; i < 2; ++i)
        aOut[i] = aPacked[3 * i] * kaflRec709[0] + aPacked[3 * i + 1] * kaflRec709[1] +
                  aPacked[3 * i + 2] * kaflRec709[2];
    const SVec4 weights = {kaflRec709[0], kaflRec709[1], kaflRec709[2], 0.0f};
    aOut[2] = VecSplat(Dot3(weights, aPacked[6]));
}

double BuildCubeTexelSolidAngles(SCubeSolidAngleTable &table, int cFace)
{
    table.m_cFace = cFace;
    const int h = cFace / 2;
    const int cEntry = h * h;
    if (table.m_adbl.m_c < cEntry && table.m_adbl.m_cAlloc < cEntry) {
        double *pdblNew = static_cast<double *>(PvAllocAligned(uint64_t(cEntry) * sizeof(double), 16));
        if (table.m_adbl.m_c > 0)
            std::memcpy(pdblNew, table.m_adbl.m_pv, size_t(table.m_adbl.m_c) * sizeof(double));
        MemFree(table.m_adbl.m_pv);
        table.m_adbl.m_pv = pdblNew;
        table.m_adbl.m_cAlloc = cEntry;
    }
    table.m_adbl.m_c = cEntry;
    const double c = 1.0 / cFace;
    for (int i = 0; i < h; ++i) {
        const double e = 1.0 - 2.0 * i * c, f = 1.0 - 2.0 * (i + 1) * c;
        for (int j = 0; j < h; ++j) {
            const double m = 1.0 - 2.0 * j * c, l = 1.0 - 2.0 * (j + 1) * c;
            table.m_adbl[i * h + j] = std::fabs(AreaElement(f, l)) - std::fabs(AreaElement(e, l)) -
                                      std::fabs(AreaElement(f, m)) + std::fabs(AreaElement(e, m));
        }
    }
    return -2.0 / cFace;
}
