#include "ne/core/frameclock.h"

#include "ne/core/datetime.h"
#include "ne/core/platform_time.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>

namespace {

constexpr float s_dtRealMax = 1.0f / 15.0f;      // seconds
constexpr float s_dtFrameMax = 1.0f / 30.0f;     // seconds
constexpr float s_dtFrameMaxSlow = 1.0f / 15.0f; // seconds, with s_fAllowSlowFrames
constexpr float s_dtFrameMin = 1.0f / 360.0f;    // seconds, enforced by spinning
// Microseconds from 0001-01-01 to 1970-01-01.
constexpr int64_t s_usEpoch1970 = 62'135'596'800'000'000;
constexpr int64_t s_usPerSecond = 1'000'000;
constexpr int64_t s_nsPerUs = 1'000;

// The last factor of each clock's range: after factor k the running scale is stored.
constexpr int s_aiFactorLast[CLOCKK_Max] = {26, 9, 0, 27, 24};

float SecFromQpc(int64_t dqpc)
{
    return float(dqpc) / float(CFrameClock::s_qpcPerSecond);
}

} // namespace

int64_t CFrameClock::s_qpcPerSecond = ksd::Platform::TicksFromNs(1'000'000'000);
bool CFrameClock::s_fAllowSlowFrames = false;
constinit SFrameClockLinks CFrameClock::s_links = {
    &ksd::Platform::MonotonicTicks, &ksd::Platform::WallClockNs, nullptr, nullptr, nullptr, nullptr, nullptr,
};

constinit CFrameClock g_frameclock = {};

int32_t TickFromSeconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    const double ticks = std::trunc(seconds * TICKS_PER_SECOND + 0.5);
    return int32_t(std::clamp(ticks, -2147483648.0, 2147483647.0));
}

void AdvanceTickClock(int32_t *ptick, float dt, float *pdtCarry)
{
    const float x = dt + *pdtCarry;
    const double t0 = double(*ptick) / TICKS_PER_SECOND;
    double t = (double(x) + t0) * TICKS_PER_SECOND + 0.5;
    if (std::isnan(t)) {
        // A non-number step (from a broken factor) must not move the clock or poison the carry.
        *pdtCarry = 0.0f;
        return;
    }
    t = std::clamp(t, double(INT32_MIN), double(INT32_MAX));
    const int32_t n = int32_t(t);
    *pdtCarry = x - float(double(n) / TICKS_PER_SECOND - t0);
    *ptick = n;
}

void STickHistory::Push(int32_t tick)
{
    m_iNewest = (m_iNewest + 3) & 3;
    m_cEntries = std::min(m_cEntries + 1, 4);
    m_atick[m_iNewest] = tick;
}

void CFrameClock::Start()
{
    m_qpcFrameStart = s_links.pfnCounter();
    ResetLayers(true);
    RefreshWallClock();
    m_usUtcAtStart = m_usUtc;
}

void CFrameClock::Tick()
{
    const int64_t q = s_links.pfnCounter();

    const float dtReal = std::clamp(SecFromQpc(q - m_qpcRealLast), 0.0f, s_dtRealMax);
    m_clkReal.m_dt = dtReal;
    AdvanceTickClock(&m_clkReal.m_tick, dtReal, &m_clkReal.m_dtCarry);
    m_qpcRealLast = q;

    RefreshWallClock();

    m_dqpcFrame = q - m_qpcFrameStart;
    const float dtMeasured = SecFromQpc(m_dqpcFrame);
    const float dtCap = s_fAllowSlowFrames ? s_dtFrameMaxSlow : s_dtFrameMax;
    float dtShort;
    if (dtMeasured < 0.0f) {
        m_dtFrame = 0.0f;
        dtShort = s_dtFrameMin;
    } else {
        m_dtFrame = std::min(dtMeasured, dtCap);
        dtShort = s_dtFrameMin - m_dtFrame;
    }
    if (dtShort > 0.0f) {
        // Spin rather than sleep: a sleep overshoots far more than the padding asked for.
        const int64_t qpcSpin = s_links.pfnCounter();
        float dtWaited;
        do {
            dtWaited = SecFromQpc(s_links.pfnCounter() - qpcSpin);
        } while (dtWaited < dtShort);
        m_dtFrame += dtWaited;
    }
    const int64_t qpcNext = s_links.pfnCounter();

    STickClock &clkFrame = m_aclk[CLOCKK_Frame];
    clkFrame.m_dt = m_dtFrame * clkFrame.m_rScale;
    AdvanceTickClock(&clkFrame.m_tick, clkFrame.m_dt, &clkFrame.m_dtCarry);

    // Hit-stops ramp on clock 2, which they do not slow, so expire them after it advanced.
    float rHitStop = 1.0f;
    if (s_links.pfnHitchExpire)
        s_links.pfnHitchExpire();
    if (s_links.pfnHitchGlobalScale)
        rHitStop = s_links.pfnHitchGlobalScale();
    SetScaleFactor(FACTOR_HitStop, rHitStop, nullptr);
    const bool fSession = s_links.pfnNetSessionState && s_links.pfnNetSessionState() != 0;
    SetScaleFactor(FACTOR_NetSession, fSession ? 0.0f : 1.0f, nullptr);

    for (clockk clk : {CLOCKK_Unslowed, CLOCKK_Game, CLOCKK_Mission, CLOCKK_Effects}) {
        STickClock &c = m_aclk[clk];
        c.m_dt = m_dtFrame * c.m_rScale;
        AdvanceTickClock(&c.m_tick, c.m_dt, &c.m_dtCarry);
    }

    m_qpcFrameStart = qpcNext;
    m_histGame.Push(m_aclk[CLOCKK_Game].m_tick);
    m_histFrame.Push(m_aclk[CLOCKK_Frame].m_tick);
}

void CFrameClock::SetScaleFactor(int i, float r, void *pvArg)
{
    if (i < 0 || i >= FACTOR_Max)
        return;
    if (m_arFactor[i] == r)
        return;
    const float rOld = m_arFactor[i];
    m_arFactor[i] = r;
    RecomputeScales();
    if (m_apfnFactorChanged[i])
        m_apfnFactorChanged[i](i, rOld, r, pvArg);
}

void CFrameClock::RecomputeScales()
{
    // Slowing factors do not multiply (the slowest in range wins); speeding factors do.
    float rLo = 1.0f;
    float rHi = 1.0f;
    for (int k = 0; k < FACTOR_Max; ++k) {
        rLo = std::min(rLo, m_arFactor[k]);
        rHi *= std::max(m_arFactor[k], 1.0f);
        for (int clk = 0; clk < CLOCKK_Max; ++clk) {
            if (s_aiFactorLast[clk] == k)
                m_aclk[clk].m_rScale = rHi * rLo;
        }
    }
}

void CFrameClock::ResetLayers(bool fAll)
{
    m_aclk[CLOCKK_Game].m_tick = 0;
    m_aclk[CLOCKK_Effects].m_tick = 0;

    const int32_t atickNow[2] = {0, m_aclk[CLOCKK_Frame].m_tick};
    STickHistory *aphist[2] = {&m_histGame, &m_histFrame};
    for (int h = 0; h < 2; ++h) {
        STickHistory &hist = *aphist[h];
        hist.m_iNewest = 0;
        hist.m_cEntries = 0;
        std::fill(std::begin(hist.m_atick), std::end(hist.m_atick), TICK_NEVER);
        for (int k = 0; k < 3; ++k)
            hist.Push(TICK_NEVER);
        hist.Push(atickNow[h]);
    }

    if (s_links.pfnHitchClearAll)
        s_links.pfnHitchClearAll();

    for (int i = fAll ? 0 : 2; i < FACTOR_Max; ++i)
        SetScaleFactor(i, 1.0f, nullptr);
}

void CFrameClock::RefreshWallClock()
{
    const uint64_t ns = s_links.pfnWallClockNs();
    m_usUtc = int64_t(ns / s_nsPerUs) + s_usEpoch1970;
    m_usLocal = int64_t(LocalFromUtcNs(ns, 1) / s_nsPerUs) + s_usEpoch1970;
    m_nWallStatus = 0;
    m_usZoneOffset = m_usLocal - m_usUtc;
}

float CFrameClock::GameScaleInCinematic() const
{
    if (s_links.pfnFCinematicCur && s_links.pfnFCinematicCur())
        return m_aclk[CLOCKK_Game].m_rScale;
    return 1.0f;
}

int64_t AddDaysSetHourUs(int64_t usWall, int cDays, int hour)
{
    usWall = std::max(usWall, s_usEpoch1970);
    const time_t sec = time_t((usWall - s_usEpoch1970) / s_usPerSecond);
    struct tm tmWall;
    if (!gmtime_r(&sec, &tmWall))
        return usWall;
    tmWall.tm_mday += cDays;
    tmWall.tm_hour = hour;
    tmWall.tm_min = 0;
    tmWall.tm_sec = 0;
    // The UTC fields are read back as local time, normalising overflowing days.
    const time_t secOut = mktime(&tmWall);
    return int64_t(secOut) * s_usPerSecond + s_usEpoch1970;
}
