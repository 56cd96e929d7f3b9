#include "ne/phys/jolt.h"

#include "ne/core/frameclock.h"
#include "ne/core/random.h"
#include "ne/math/hermite.h"
#include "ne/math/scalar.h"
#include "ne/math/xform.h"
#include "ne/object/so.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr float kflFarUnbounded = 3.4028235e38f;
constexpr float kdtContinuousRise = 0.2f; // seconds for a continuous jolt to reach full strength
constexpr float kdtRiseMax = 0.05f;       // seconds, the longest rise of a timed jolt
constexpr float kflRotScale = 0.3f;
constexpr float kflAxisMin = 1e-4f;
constexpr float kdtNoise = 0.02f; // seconds between two noise draws
constexpr float kflTwoPi = 6.2831853f;
constexpr float kflTwoToMinus32 = 2.3283064e-10f;

// Omega range of a jolt that gives none.
constexpr float kflOmegaMinDefault = 40.0f;
constexpr float kflOmegaMaxDefault = 85.0f;

constexpr uint32_t kgrfAxisTransX = 1u << 0;
constexpr uint32_t kgrfAxisTransY = 1u << 1;
constexpr uint32_t kgrfAxisTransZ = 1u << 2;
constexpr uint32_t kgrfAxisRotZ = 1u << 4;
constexpr uint32_t kgrfAxisRotY = 1u << 5;
constexpr uint32_t kgrfAxisRotX = 1u << 6;

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

float DtFrame()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_dt;
}

float SecondsSince(int32_t tick)
{
    return float(TickNow() - tick) / float(TICKS_PER_SECOND);
}

SJoltKey Key(float t, float value, float slopeIn = 0.0f, float slopeOut = 0.0f, int32_t keyk = 3)
{
    return {t, keyk, value, slopeIn, slopeOut};
}

// A world direction in the space of a camera matrix.
SVec4 DirIntoCamera(const SVec4 &dir, const SXform &matCamera)
{
    SXform matRot = matCamera;
    matRot.row[3] = g_vecOrigin;
    SXform matInv;
    SXform::Inverse(matInv, matRot);
    return SXform::TransformDir(WithW(dir, 0.0f), matInv);
}

} // namespace

void CJolt::Reset(int32_t id)
{
    const int32_t tick = TickNow();
    m_id = id;
    m_tickStart = tick;
    m_tickNoise = tick;
    m_reach = {0.0f, kflFarUnbounded, kflFarUnbounded, kflFarUnbounded};
}

void CJolt::SetTarget(CXo *pxo)
{
    if (pxo == m_pxoTarget)
        return;
    const auto entry = reinterpret_cast<void *>(
        reinterpret_cast<uintptr_t>(static_cast<IPtrSetWatcher *>(this)) | CPtrSet::kgrfWatcher);
    if (m_pxoTarget)
        m_pxoTarget->referrers.Remove(entry);
    m_pxoTarget = pxo;
    if (m_pxoTarget)
        m_pxoTarget->referrers.Add(entry);
}

void CJolt::InitJolt(int32_t joltk, uint32_t grf, CXo *pxo, const SVec4 &pos, float dtDuration,
                     float strength, float rotZ, float rotY, float rotX, float reachA, float reachB,
                     float omegaMin, float omegaMax)
{
    m_joltk = joltk;
    m_grf = grf;
    const float nearReach = std::min(reachA, reachB);
    const float farReach = std::max(reachA, reachB);
    m_reach = {nearReach, farReach, farReach, farReach};
    m_strength = strength;

    if (FContinuous()) {
        SetTarget(pxo);
        m_pos = pos;
    } else {
        m_pos = CXo::TransformPosBetween(pxo, nullptr, pos);
        SetTarget(nullptr);
    }

    m_vecTransAmp = {strength, strength, strength, 0.0f};
    m_vecRotAmp = {kflRotScale * rotX, kflRotScale * rotY, kflRotScale * rotZ, 0.0f};

    const float dt = DtFrame();
    m_akey[0] = Key(-dt, 0.0f);
    if (FContinuous()) {
        m_akey[1] = Key(kdtContinuousRise - dt, 1.0f);
        m_cKey = 2;
    } else {
        m_akey[1] = Key(std::max(std::min(0.1f * dtDuration, kdtRiseMax) - dt, 0.0f), 1.0f);
        m_akey[2] = Key(dtDuration, 0.0f);
        m_cKey = 3;
    }

    if (omegaMin < 0.0f) {
        omegaMin = kflOmegaMinDefault;
        omegaMax = kflOmegaMaxDefault;
    }

    m_cOsc = 0;
    if (joltk != JOLTK_Harmonic && joltk != JOLTK_Impulse)
        return;
    uint32_t grfAxis = 0;
    if (std::fabs(m_vecTransAmp.x) >= kflAxisMin)
        grfAxis |= kgrfAxisTransX;
    if (std::fabs(m_vecTransAmp.y) >= kflAxisMin)
        grfAxis |= kgrfAxisTransY;
    if (std::fabs(m_vecTransAmp.z) >= kflAxisMin)
        grfAxis |= kgrfAxisTransZ;
    if (std::fabs(m_vecRotAmp.x) >= kflAxisMin)
        grfAxis |= kgrfAxisRotX;
    if (std::fabs(m_vecRotAmp.y) >= kflAxisMin)
        grfAxis |= kgrfAxisRotY;
    if (std::fabs(m_vecRotAmp.z) >= kflAxisMin)
        grfAxis |= kgrfAxisRotZ;
    // An impulse pushes along its one direction only.
    constexpr uint32_t grfTrans = kgrfAxisTransX | kgrfAxisTransY | kgrfAxisTransZ;
    if (joltk == JOLTK_Impulse && (grfAxis & grfTrans) == grfTrans)
        grfAxis &= ~(kgrfAxisTransY | kgrfAxisTransZ);

    m_cOsc = 2 * std::popcount(grfAxis);
    for (int i = 0; i < m_cOsc; ++i) {
        SJoltOscillator &osc = m_aosc[i];
        osc.omega = RandFloatRange(omegaMin, omegaMax);
        osc.amplitude = 0.5f * RandFloatRange(0.2f, 1.0f);
        osc.phase = float(IsaacGlobal().NextU32()) * kflTwoPi * kflTwoToMinus32;
    }
    int iOsc = 0;
    for (uint32_t grf = grfAxis; grf; grf &= grf - 1) {
        const uint32_t bit = grf & (~grf + 1);
        m_aosc[iOsc++].grfAxis = bit;
        m_aosc[iOsc++].grfAxis = bit;
    }
}

void CJolt::InitEnvelopeJolt(int32_t joltk, const SVec4 &vecTrans, const SVec4 &vecRot, float dtDuration,
                             const float *aflTime, int cTime, const float *aflValue, int cValue,
                             const float *aflSlopeIn, int cSlopeIn, const float *aflSlopeOut, int cSlopeOut)
{
    m_joltk = joltk;
    m_vecTransAmp = vecTrans;
    m_vecRotAmp = vecRot;
    m_vecWorldTrans = vecTrans;

    // The envelope holds eight keys: more are cut.
    const int n = std::min({cTime, cValue, s_cKeyMax});
    if (n <= 0) {
        const float dt = DtFrame();
        const float c = std::min(0.1f * dtDuration, kdtRiseMax);
        m_akey[0] = Key(-dt, 0.0f, 0.0f, c > 0.0f ? 2.0f / c : 0.0f);
        m_akey[1] = Key(std::max(c - dt, 0.0f), 1.0f);
        m_akey[2] = Key(dtDuration, 0.0f);
        m_cKey = 3;
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (i < cSlopeIn) {
            const float slopeOut = i < cSlopeOut ? aflSlopeOut[i] : aflSlopeIn[i];
            m_akey[i] = Key(dtDuration * aflTime[i], aflValue[i], aflSlopeIn[i], slopeOut);
        } else {
            m_akey[i] = Key(dtDuration * aflTime[i], aflValue[i], 0.0f, 0.0f, 0);
        }
    }
    m_cKey = n;
}

float CJolt::ElapsedSeconds() const
{
    return SecondsSince(m_tickStart);
}

float CJolt::EvalEnvelope() const
{
    if (m_cKey <= 0)
        return 0.0f;
    if (m_cKey == 1)
        return m_akey[0].value;
    float c;
    const void *pvEntry;
    LookupPiecewiseLinear(sizeof(SJoltKey), m_cKey, m_akey, ElapsedSeconds(), c, pvEntry);
    const SJoltKey &k0 = *static_cast<const SJoltKey *>(pvEntry);
    const SJoltKey &k1 = (&k0)[1];
    c = std::clamp(c, 0.0f, 1.0f);
    const float d = 1.0f - c;
    const float L = k1.t - k0.t;
    return (d * d * d + 3.0f * d * d * c) * k0.value + d * d * c * L * k0.slopeOut -
           c * c * d * L * k1.slopeIn + (c * c * c + 3.0f * c * c * d) * k1.value;
}

void CJolt::OscillatorSums(float dtElapsed, SVec4 *pvecTrans, SVec4 *pvecRot) const
{
    SVec4 T = {}, R = {};
    for (int i = 0; i < m_cOsc; ++i) {
        const SJoltOscillator &osc = m_aosc[i];
        const float v = std::sin(dtElapsed * osc.omega + osc.phase) * osc.amplitude;
        switch (osc.grfAxis) {
        case kgrfAxisTransX:
            T.x += v;
            break;
        case kgrfAxisTransY:
            T.y += v;
            break;
        case kgrfAxisTransZ:
            T.z += v;
            T.w += v;
            break;
        case kgrfAxisRotX:
            R.x += v;
            break;
        case kgrfAxisRotY:
            R.y += v;
            break;
        case kgrfAxisRotZ:
            R.z += v;
            R.w += v;
            break;
        default:
            break;
        }
    }
    *pvecTrans = T;
    *pvecRot = R;
}

SVec4 CJolt::WorldPoint() const
{
    return m_pxoTarget ? m_pxoTarget->TransformPosToWorld(m_pos) : m_pos;
}

void CJolt::EvalMotion(const SXform &matCamera, SVec4 *pvecTrans, SVec4 *pvecRot)
{
    SVec4 ampTrans = m_vecTransAmp;
    SVec4 T = {}, R = {};
    switch (m_joltk) {
    case JOLTK_Harmonic:
        OscillatorSums(ElapsedSeconds(), &T, &R);
        break;
    case JOLTK_Random: {
        const float dtSince = SecondsSince(m_tickNoise);
        float t = dtSince;
        if (dtSince >= kdtNoise) {
            m_vecNoiseTransPrev = m_vecNoiseTransNext;
            m_vecNoiseRotPrev = m_vecNoiseRotNext;
            for (SVec4 *pvec : {&m_vecNoiseTransNext, &m_vecNoiseRotNext}) {
                const float a = RandomFloat01() - 0.5f;
                const float b = RandomFloat01() - 0.5f;
                const float c = RandomFloat01() - 0.5f;
                *pvec = {c, b, a, a};
            }
            m_tickNoise = TickNow();
            t = std::fmod(dtSince, kdtNoise);
        }
        EvalCubicHermite(kdtNoise, t, 1.0f, &m_vecNoiseTransPrev, &g_vecZero, &m_vecNoiseTransNext,
                         &g_vecZero, &T, nullptr, nullptr);
        EvalCubicHermite(kdtNoise, t, 1.0f, &m_vecNoiseRotPrev, &g_vecZero, &m_vecNoiseRotNext, &g_vecZero,
                         &R, nullptr, nullptr);
        break;
    }
    case JOLTK_Impulse: {
        SVec4 dir = WithW(WorldPoint() - matCamera.row[3], 0.0f);
        const float lenSq = LengthSq(dir);
        dir = lenSq <= g_flNormalizeMinSq ? g_vecXAxis : dir * (1.0f / std::sqrt(lenSq));
        ampTrans = DirIntoCamera(dir * m_strength, matCamera);
        OscillatorSums(ElapsedSeconds(), &T, &R);
        break;
    }
    case JOLTK_CustomLocal:
        T = R = {1.0f, 1.0f, 1.0f, 1.0f};
        break;
    case JOLTK_CustomWorld:
        T = R = {1.0f, 1.0f, 1.0f, 1.0f};
        ampTrans = DirIntoCamera(m_vecWorldTrans, matCamera);
        break;
    default:
        *pvecTrans = {};
        *pvecRot = {};
        return;
    }
    *pvecTrans = ampTrans * T;
    *pvecRot = m_vecRotAmp * R;
}

void CJolt::FadeOut(float s)
{
    const float v = EvalEnvelope();
    const float t = ElapsedSeconds();
    m_grf &= ~kgrfJoltContinuous;
    m_akey[0] = Key(t, v, 0.0f, 0.0f, 0);
    m_akey[1] = Key(t + s, 0.0f, 0.0f, 0.0f, 0);
    m_cKey = 2;
}

void CJolt::OnTargetLost()
{
    SetTarget(nullptr);
    FadeOut(0.0f);
}

void CJolt::OnTargetGone(void *)
{
    OnTargetLost();
}
