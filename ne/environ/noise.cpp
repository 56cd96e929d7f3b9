#include "ne/environ/noise.h"

#include "ne/environ/environconsts.h"

#include <emmintrin.h>

namespace {

// The reference permutation of improved gradient noise, twice, so that a sum of two indices
// needs no wrap.
constexpr int32_t kaPermBase[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

struct SPermTable
{
    int32_t a[512];
    constexpr SPermTable() : a()
    {
        for (int i = 0; i < 512; ++i)
            a[i] = kaPermBase[i & 255];
    }
};
constexpr SPermTable kperm;

// Every vector with one zero component and the other three +-1: by the zero's position, then
// by the signs, -1 first, the last component fastest.
alignas(16) constexpr float kaGrad4[32][4] = {
    {0, -1, -1, -1}, {0, -1, -1, 1}, {0, -1, 1, -1},  {0, -1, 1, 1},  {0, 1, -1, -1},  {0, 1, -1, 1},
    {0, 1, 1, -1},   {0, 1, 1, 1},   {-1, 0, -1, -1}, {-1, 0, -1, 1}, {-1, 0, 1, -1},  {-1, 0, 1, 1},
    {1, 0, -1, -1},  {1, 0, -1, 1},  {1, 0, 1, -1},   {1, 0, 1, 1},   {-1, -1, 0, -1}, {-1, -1, 0, 1},
    {-1, 1, 0, -1},  {-1, 1, 0, 1},  {1, -1, 0, -1},  {1, -1, 0, 1},  {1, 1, 0, -1},   {1, 1, 0, 1},
    {-1, -1, -1, 0}, {-1, -1, 1, 0}, {-1, 1, -1, 0},  {-1, 1, 1, 0},  {1, -1, -1, 0},  {1, -1, 1, 0},
    {1, 1, -1, 0},   {1, 1, 1, 0},
};

constexpr float kflSimplexSkew = g_vecSimplexSkew4.x;
constexpr float kflSimplexUnskew = g_vecSimplexUnskew4.x;
constexpr float kflSimplexRadiusSq = 0.6f;
constexpr float kflSimplexScale = 27.0f;
constexpr float kflSimplexGradScale = 17.28f;
constexpr float kflCurlOffset1 = 100.0f;
constexpr float kflCurlOffset2 = 200.0f;

inline int32_t P(int32_t i)
{
    return kperm.a[i];
}

inline __m128 LoadGrad(int32_t i)
{
    return _mm_load_ps(kaGrad4[i]);
}

inline __m128 FloorM(__m128 v)
{
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    return _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, v), _mm_set1_ps(1.0f)));
}

inline float HSum(__m128 v)
{
    const __m128 s = _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(s, _mm_movehl_ps(s, s)));
}

inline float Lane(__m128 v, int i)
{
    alignas(16) float a[4];
    _mm_store_ps(a, v);
    return a[i];
}

float FloorScalar(float x)
{
    const float t = float(int32_t(x));
    return t > x ? t - 1.0f : t;
}

float Fade(float f)
{
    return f * f * f * (f * (6.0f * f - 15.0f) + 10.0f);
}

// The simplex cell of a point: its base corner, the offsets of the five corners and their
// gradient indices.
struct SSimplexCell
{
    __m128 ax[5];
    int32_t aiGrad[5];
};

void SimplexCell(__m128 p, SSimplexCell *pcell)
{
    const __m128 G = Load(g_vecSimplexUnskew4);
    const __m128 s = _mm_mul_ps(_mm_set1_ps(HSum(p)), Load(g_vecSimplexSkew4));
    const __m128 i = FloorM(_mm_add_ps(p, s));
    const __m128 t = _mm_mul_ps(_mm_set1_ps(HSum(i)), G);
    const __m128 x0 = _mm_sub_ps(p, _mm_sub_ps(i, t));

    // Rank of each component: how many others it exceeds (ties go to the later one).
    alignas(16) float ax0[4];
    _mm_store_ps(ax0, x0);
    int arank[4] = {};
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b)
            ++arank[ax0[a] > ax0[b] ? a : b];
    }
    alignas(16) float aOffset[3][4];
    for (int c = 0; c < 4; ++c) {
        aOffset[0][c] = arank[c] >= 3 ? 1.0f : 0.0f;
        aOffset[1][c] = arank[c] >= 2 ? 1.0f : 0.0f;
        aOffset[2][c] = arank[c] >= 1 ? 1.0f : 0.0f;
    }
    pcell->ax[0] = x0;
    for (int k = 0; k < 3; ++k)
        pcell->ax[k + 1] =
            _mm_add_ps(_mm_sub_ps(x0, _mm_load_ps(aOffset[k])), _mm_mul_ps(G, _mm_set1_ps(float(k + 1))));
    pcell->ax[4] = _mm_add_ps(_mm_sub_ps(x0, _mm_set1_ps(1.0f)), _mm_mul_ps(G, _mm_set1_ps(4.0f)));

    const __m128i ii = _mm_and_si128(_mm_cvttps_epi32(i), _mm_set1_epi32(255));
    alignas(16) int32_t ai[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(ai), ii);
    const float aZero[4] = {}, aOne[4] = {1, 1, 1, 1};
    const float *apOffset[5] = {aZero, aOffset[0], aOffset[1], aOffset[2], aOne};
    for (int k = 0; k < 5; ++k) {
        const float *po = apOffset[k];
        const int32_t o[4] = {int32_t(po[0]), int32_t(po[1]), int32_t(po[2]), int32_t(po[3])};
        pcell->aiGrad[k] = P(ai[0] + o[0] + P(ai[1] + o[1] + P(ai[2] + o[2] + P(ai[3] + o[3])))) % 32;
    }
}

// The scalar form of the same cell, for the references.
struct SSimplexCellScalar
{
    float ax[5][4];
    int32_t aiGrad[5];
};

void SimplexCellScalar(const SVec4 &p, SSimplexCellScalar *pcell)
{
    const float ap[4] = {p.x, p.y, p.z, p.w};
    const float s = (ap[0] + ap[1] + ap[2] + ap[3]) * kflSimplexSkew;
    float ai[4], ax0[4];
    for (int c = 0; c < 4; ++c)
        ai[c] = FloorScalar(ap[c] + s);
    const float t = (ai[0] + ai[1] + ai[2] + ai[3]) * kflSimplexUnskew;
    for (int c = 0; c < 4; ++c)
        ax0[c] = ap[c] - (ai[c] - t);
    int arank[4] = {};
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b)
            ++arank[ax0[a] > ax0[b] ? a : b];
    }
    for (int k = 0; k < 5; ++k) {
        int32_t ao[4];
        for (int c = 0; c < 4; ++c) {
            ao[c] = k == 0 ? 0 : k == 4 ? 1 : (arank[c] >= 4 - k ? 1 : 0);
            pcell->ax[k][c] = ax0[c] - float(ao[c]) + float(k) * kflSimplexUnskew;
        }
        int32_t an[4];
        for (int c = 0; c < 4; ++c)
            an[c] = int32_t(ai[c]) & 255;
        pcell->aiGrad[k] = P(an[0] + ao[0] + P(an[1] + ao[1] + P(an[2] + ao[2] + P(an[3] + ao[3])))) % 32;
    }
}

} // namespace

float PerlinNoise4D(const SVec4 &p)
{
    const __m128 v = Load(p);
    const __m128 fl = FloorM(v);
    const __m128 f = _mm_sub_ps(v, fl);
    alignas(16) int32_t aX[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(aX), _mm_cvttps_epi32(fl));
    const __m128 f2 = _mm_mul_ps(f, f);
    const __m128 fade =
        _mm_mul_ps(_mm_mul_ps(f2, f),
                   _mm_add_ps(_mm_mul_ps(f, _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(6.0f), f), _mm_set1_ps(15.0f))),
                              _mm_set1_ps(10.0f)));

    // The 16 corner contributions, corner (i, j, k, l) at index i + 2 j + 4 k + 8 l.
    alignas(16) float an[16];
    for (int l = 0; l < 2; ++l) {
        for (int k = 0; k < 2; ++k) {
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    const int32_t a = P((aX[0] + i) & 255) + aX[1] + j;
                    const int32_t b = P(a & 255) + aX[2] + k;
                    const int32_t g = (P(b & 255) + aX[3] + l) & 31;
                    const __m128 corner = _mm_setr_ps(float(i), float(j), float(k), float(l));
                    an[i + 2 * j + 4 * k + 8 * l] = HSum(_mm_mul_ps(LoadGrad(g), _mm_sub_ps(f, corner)));
                }
            }
        }
    }
    // Along x: even entries toward odd ones, four lanes at a time.
    alignas(16) float ax[8];
    const __m128 sx = _mm_set1_ps(Lane(fade, 0));
    for (int h = 0; h < 2; ++h) {
        const __m128 lo = _mm_setr_ps(an[8 * h + 0], an[8 * h + 2], an[8 * h + 4], an[8 * h + 6]);
        const __m128 hi = _mm_setr_ps(an[8 * h + 1], an[8 * h + 3], an[8 * h + 5], an[8 * h + 7]);
        _mm_store_ps(ax + 4 * h, _mm_add_ps(lo, _mm_mul_ps(sx, _mm_sub_ps(hi, lo))));
    }
    // ax holds (j, k, l) at j + 2 k + 4 l; along y.
    const __m128 ylo = _mm_setr_ps(ax[0], ax[2], ax[4], ax[6]);
    const __m128 yhi = _mm_setr_ps(ax[1], ax[3], ax[5], ax[7]);
    const __m128 ay = _mm_add_ps(ylo, _mm_mul_ps(_mm_set1_ps(Lane(fade, 1)), _mm_sub_ps(yhi, ylo)));
    // (k, l) at k + 2 l; along z, then w.
    const float z0 = Lane(ay, 0) + Lane(fade, 2) * (Lane(ay, 1) - Lane(ay, 0));
    const float z1 = Lane(ay, 2) + Lane(fade, 2) * (Lane(ay, 3) - Lane(ay, 2));
    return z0 + Lane(fade, 3) * (z1 - z0);
}

float SimplexNoise4D(const SVec4 &p)
{
    SSimplexCell cell;
    SimplexCell(Load(p), &cell);
    const __m128 zero = _mm_setzero_ps();
    float sum = 0.0f;
    for (int k = 0; k < 5; ++k) {
        const __m128 x = cell.ax[k];
        const __m128 t = _mm_sub_ps(_mm_set1_ps(kflSimplexRadiusSq), _mm_set1_ps(HSum(_mm_mul_ps(x, x))));
        if (!(_mm_movemask_ps(_mm_cmpgt_ps(t, zero)) & 1))
            continue;
        const __m128 t2 = _mm_mul_ps(t, t);
        sum += Lane(_mm_mul_ps(t2, t2), 0) * HSum(_mm_mul_ps(LoadGrad(cell.aiGrad[k]), x));
    }
    return kflSimplexScale * sum;
}

SVec4 SimplexNoiseGrad4D(const SVec4 &p)
{
    SSimplexCell cell;
    SimplexCell(Load(p), &cell);
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < 5; ++k) {
        const __m128 x = cell.ax[k];
        const __m128 t = _mm_sub_ps(_mm_set1_ps(kflSimplexRadiusSq), _mm_set1_ps(HSum(_mm_mul_ps(x, x))));
        const __m128 w = _mm_mul_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_mul_ps(t, t));
        sum = _mm_add_ps(sum, _mm_mul_ps(w, _mm_mul_ps(x, LoadGrad(cell.aiGrad[k]))));
    }
    return Store(_mm_mul_ps(sum, _mm_set1_ps(kflSimplexGradScale)));
}

SVec4 ComputeNoiseCurl(const SVec4 &p)
{
    const SVec4 n0 = SimplexNoiseGrad4D(p);
    const SVec4 n1 = SimplexNoiseGrad4D(p + VecSplat(kflCurlOffset1));
    const SVec4 n2 = SimplexNoiseGrad4D(p + VecSplat(kflCurlOffset2));
    return {n2.y - n1.z, n0.z - n2.x, n1.x - n0.y, 0.0f};
}

float PerlinNoise4DRef(const SVec4 &p)
{
    const float ap[4] = {p.x, p.y, p.z, p.w};
    int32_t aX[4];
    float af[4], as[4];
    for (int c = 0; c < 4; ++c) {
        const float fl = FloorScalar(ap[c]);
        aX[c] = int32_t(fl);
        af[c] = ap[c] - fl;
        as[c] = Fade(af[c]);
    }
    float an[16];
    for (int corner = 0; corner < 16; ++corner) {
        const int i = corner & 1, j = (corner >> 1) & 1, k = (corner >> 2) & 1, l = corner >> 3;
        const int32_t a = P((aX[0] + i) & 255) + aX[1] + j;
        const int32_t b = P(a & 255) + aX[2] + k;
        const float *pg = kaGrad4[(P(b & 255) + aX[3] + l) & 31];
        an[corner] = pg[0] * (af[0] - i) + pg[1] * (af[1] - j) + pg[2] * (af[2] - k) + pg[3] * (af[3] - l);
    }
    for (int axis = 0, c = 16; axis < 4; ++axis, c /= 2) {
        for (int e = 0; e < c / 2; ++e)
            an[e] = an[2 * e] + as[axis] * (an[2 * e + 1] - an[2 * e]);
    }
    return an[0];
}

float SimplexNoise4DRef(const SVec4 &p)
{
    SSimplexCellScalar cell;
    SimplexCellScalar(p, &cell);
    float sum = 0.0f;
    for (int k = 0; k < 5; ++k) {
        const float *x = cell.ax[k];
        const float t = kflSimplexRadiusSq - (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3]);
        if (t <= 0.0f)
            continue;
        const float *g = kaGrad4[cell.aiGrad[k]];
        sum += t * t * t * t * (g[0] * x[0] + g[1] * x[1] + g[2] * x[2] + g[3] * x[3]);
    }
    return kflSimplexScale * sum;
}

SVec4 SimplexNoiseGrad4DRef(const SVec4 &p)
{
    SSimplexCellScalar cell;
    SimplexCellScalar(p, &cell);
    float asum[4] = {};
    for (int k = 0; k < 5; ++k) {
        const float *x = cell.ax[k];
        const float t = kflSimplexRadiusSq - (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3]);
        const float w = (t > 0.0f ? t : 0.0f) * t * t;
        const float *g = kaGrad4[cell.aiGrad[k]];
        for (int c = 0; c < 4; ++c)
            asum[c] += w * x[c] * g[c];
    }
    return {asum[0] * kflSimplexGradScale, asum[1] * kflSimplexGradScale, asum[2] * kflSimplexGradScale,
            asum[3] * kflSimplexGradScale};
}

SVec4 ComputeNoiseCurlRef(const SVec4 &p)
{
    const SVec4 n0 = SimplexNoiseGrad4DRef(p);
    const SVec4 n1 = SimplexNoiseGrad4DRef(p + VecSplat(kflCurlOffset1));
    const SVec4 n2 = SimplexNoiseGrad4DRef(p + VecSplat(kflCurlOffset2));
    return {n2.y - n1.z, n0.z - n2.x, n1.x - n0.y, 0.0f};
}
