#include "ne/core/bitstream.h"
#include "ne/math/quat.h"

#include <bit>
#include <cmath>

namespace {

// Wider fields would not fit their 64-bit packing or float precision.
constexpr int kcbitQuantMax = 32;
constexpr float kflInvSqrt2 = 0.70710677f;

int CbitClamp(int cbit, int cbitMax)
{
    return cbit < 0 ? 0 : (cbit > cbitMax ? cbitMax : cbit);
}

uint32_t FieldMax(int cbit)
{
    return cbit >= 32 ? 0xffffffffu : (1u << cbit) - 1u;
}

// Scale and offset of the smallest-three fields, in single precision.
void QuatScale(int cbit, float &k, float &h)
{
    k = float(FieldMax(cbit)) * kflInvSqrt2;
    h = k * kflInvSqrt2;
}

} // namespace

int BitLen(int64_t c)
{
    return c <= 0 ? 0 : 64 - std::countl_zero(uint64_t(c));
}

uint32_t QuantizeFloat(float x, const SQuantRange &range)
{
    const int cbit = CbitClamp(range.m_cbit, kcbitQuantMax);
    const uint32_t vMax = FieldMax(cbit);
    float t = (x - range.m_min) / (range.m_max - range.m_min);
    if (!(t > 0.0f)) // also NaN, from x or an empty range
        return 0;
    if (t > 1.0f)
        t = 1.0f;
    // Double only to keep 32-bit fields in range; the product is the float one.
    const double product = double(t * float(vMax));
    return product >= double(vMax) ? vMax : uint32_t(product);
}

float DequantizeFloat(uint32_t v, const SQuantRange &range)
{
    const int cbit = CbitClamp(range.m_cbit, kcbitQuantMax);
    if (cbit == 0)
        return range.m_min;
    return range.m_min + (range.m_max - range.m_min) * float(v) / float(FieldMax(cbit));
}

uint64_t PackQuatSmallest3(const SQuat &q, int cbit)
{
    cbit = CbitClamp(cbit, kcbitQuatFieldMax);
    float ac[4] = {q.x, q.y, q.z, q.w};
    // Ties go to the lower index.
    int iLargest = 0;
    for (int i = 1; i < 4; ++i) {
        if (std::fabs(ac[i]) > std::fabs(ac[iLargest]))
            iLargest = i;
    }
    if (ac[iLargest] < 0.0f) {
        for (float &c : ac)
            c = -c;
    }
    float k, h;
    QuatScale(cbit, k, h);
    const uint32_t vMax = FieldMax(cbit);
    uint64_t v = uint64_t(iLargest);
    int ibit = 2 * cbit + 2; // first of the others in the high field
    for (int i = 0; i < 4; ++i) {
        if (i == iLargest)
            continue;
        const float f = k * ac[i] + h;
        // A unit quaternion stays in [0, s]; anything else is clamped.
        const uint32_t field = !(f > 0.0f) ? 0 : (f >= float(vMax) ? vMax : uint32_t(f));
        v |= uint64_t(field) << ibit;
        ibit -= cbit;
    }
    return v;
}

SQuat UnpackQuatSmallest3(uint64_t v, int cbit)
{
    cbit = CbitClamp(cbit, kcbitQuatFieldMax);
    float k, h;
    QuatScale(cbit, k, h);
    const uint64_t vMax = FieldMax(cbit);
    const int iLargest = int(v & 3);
    float ac[4];
    float sumSq = 0.0f;
    int ibit = 2 * cbit + 2;
    for (int i = 0; i < 4; ++i) {
        if (i == iLargest)
            continue;
        const float c = k > 0.0f ? (float((v >> ibit) & vMax) - h) / k : 0.0f;
        ac[i] = c;
        sumSq += c * c;
        ibit -= cbit;
    }
    // Damaged input can sum above 1; the root must not become NaN.
    ac[iLargest] = sumSq < 1.0f ? std::sqrt(1.0f - sumSq) : 0.0f;
    return SQuat(ac[0], ac[1], ac[2], ac[3]);
}
