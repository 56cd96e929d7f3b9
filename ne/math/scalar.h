#pragma once

#include <cstdint>

struct SVec4;

// Angles are radians.
inline constexpr float g_flPi = 3.1415927f;
inline constexpr float g_flTwoPi = 6.2831855f;

// Linear remap record: [fIn0, fIn1] onto [fOut0, fOut1].
struct SRemap
{
    float fIn0;
    float fIn1;
    float fOut0;
    float fOut1;
};

struct SRange
{
    float fLo;
    float fHi;
};

// Angle range from fStart to fEnd.
struct SArc
{
    float fStart;
    float fEnd;
};

// A value with its angle and that angle's cosine and sine.
struct SinCosRecord
{
    float fValue;
    float fAngle;
    float fCos;
    float fSin;

    static void Set(SinCosRecord &rec, float value, float angle);
};

// Angles; results in [-pi, pi] unless said otherwise.
float WrapAngle(float x);
// a moved by whole turns to lie within pi of b (not wrapped itself).
float WrapAngleNear(float a, float b);
float LerpAngle(float a, float b, float t);
float ClampAngleDelta(float x, float centre, float limit);
float ClampAngleToArc(const SArc &arc, float x);
// Fast sine and cosine; returns the half-turn count trunc(x / pi + 0.5).
int SinCos(float x, float &sine, float &cosine);

// Clamps and remaps.
float ClampAbs(float x, float limit);
float ClampToRange(const SRange &range, float x);
float RemapClamped(const SRemap &remap, float x);
float RemapClampedInverse(const SRemap &remap, float x);
float SmoothStepRemap(const SRemap &remap, float x);
float RemapClampedOdd(const SRemap &remap, float x);
float SmoothStepRemapOdd(const SRemap &remap, float x);
bool FNearlyEqual(float a, float b, float epsilon);
float FmodPositive(float x, float m);
void LerpVec4Fields(float *aOut, const float *a, const float *b, float t);

// Quadratics: the number of real roots, written ascending to aRoot.
int SolveQuadratic(float a, float b, float c, float *aRoot /* [2] */);
// The curve (c, b, a) in lanes x, y, z solved for the value x.
int SolveQuadraticVec(const SVec4 &coefficients, float x, float *aRoot /* [2] */);
int SolveQuadraticSafe(float a, float b, float c, float *aRoot /* [2] */);
// 0 quadratic, 1 linear, 2 degenerate.
int ClassifyQuadratic(float a, float b, float c);

// Integers (b > 0 for the rounding divisions).
int DivRoundUp(int a, int b);
int64_t DivRoundUp64(int64_t a, int64_t b);
int DivFloor(int a, int b);
int ModPositive(int a, int b);
int RoundToInt(float x);

// Sorted tables of records whose first float is the key, keys ascending.
void LookupPiecewiseLinear(int cbStride, int count, const void *pTable, float x, float &fraction,
                           const void *&pEntry);
int CompareFloatArrays(int n, const float *a, const float *b);
int CompareFloatKey(const void *a, const void *b);
void SortItems(int cbRecord, int count, void *aRecord);
int CompareBytesN(int n, const void *a, const void *b);

// Low-discrepancy samples: the radical inverses of n in bases 7, 11 and 13 (its digits read after
// the point in reverse) in x, y, z; w = 0. Zero for n <= 0.
SVec4 RadicalInverseTriple(int n);

// IEEE 754 binary16.
float FloatFromHalf(uint16_t h);
void HalfFromFloat(uint16_t &h, float f);
void UnpackHalf3(const uint16_t *aHalf /* [3] */, SVec4 &out);
void PackHalf3(uint16_t *aHalf /* [3] */, const SVec4 &v);

// Colour.
void ColorFromRgba8(uint32_t rgba, float *aOut /* [4] */);
// (hue in degrees, saturation, value, value).
void HsvFromRgb(SVec4 &out, const SVec4 &rgb);
// (red, green, blue, blue) from (hue in degrees, saturation, value).
void HsvToRgb(SVec4 &out, const SVec4 &hsv);
// The sRGB transfer curve undone: linear light of an encoded channel value in [0, 1].
float SrgbToLinear(float c);
