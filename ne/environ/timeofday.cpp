#include "ne/environ/timeofday.h"

#include "ne/aijob/encounterdirector.h"
#include "ne/cine/polycutplayer.h"
#include "ne/core/frameclock.h"
#include "ne/environ/renderparams.h"
#include "ne/math/matrixn.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/object/objectgroup.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicelist.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kpi = std::numbers::pi_v<float>;
constexpr float kradPerDeg = 0.017453294f;
constexpr float kdegPerRad = 57.295776f;
constexpr float kdegElevationMax = 90.0f;
constexpr float kdtMiddleMin = 0.0001f;     // seconds
constexpr float kdtTransitionMin = 0.0001f; // seconds
constexpr float kdtSlopeMin = 1e-6f;        // seconds
constexpr float krateMin = 1e-7f;           // fraction of a day per second
constexpr float kdrateEqual = 1e-8f;
constexpr float kflInputMax = 1e9f; // script values beyond it are refused
constexpr int32_t ksignalDayPeriodChanged = 230;
constexpr int32_t kenumTodp = 527;         // the reflected day-period enum
constexpr int32_t kmodeDirectorFrozen = 1; // the AI director's mode that skips the time of day

// The built-in timing: start elevation (degrees), duration, smooth-in, smooth-out.
constexpr float kadegBuiltInStart[CTimeOfDay::s_cPeriod] = {-17.5f, 5.75f, 5.75f, -17.5f};
constexpr float kdtBuiltInDuration = 720.0f;
constexpr float kdtBuiltInSmoothIn = 0.0f;
constexpr float kdtBuiltInSmoothOut = 360.0f;

float WrapUnit(float t)
{
    t = std::fmod(t, 1.0f);
    if (t < 0.0f)
        t += 1.0f;
    return t < 1.0f ? t : 0.0f; // -tiny + 1 may round to 1
}

int Next(int i)
{
    return (i + 1) % CTimeOfDay::s_cPeriod;
}

int Prev(int i)
{
    return (i + CTimeOfDay::s_cPeriod - 1) % CTimeOfDay::s_cPeriod;
}

// Coverage of a linear rate ramp rate0 + 2 halfSlope s over [0, dt].
float RampCoverage(float rate0, float halfSlope, float dt)
{
    return (rate0 + halfSlope * dt) * dt;
}

// The seconds of a ramp that cover x; rate0 > 0. The stable root of hs s^2 + rate0 s = x.
float RampSeconds(float rate0, float halfSlope, float x)
{
    const float disc = std::max(rate0 * rate0 + 4.0f * halfSlope * x, 0.0f);
    const float den = rate0 + std::sqrt(disc);
    return den > 0.0f ? 2.0f * x / den : 0.0f;
}

// Where a period's seconds lie on its rate curve: the ramp in from the previous period, the
// middle and the ramp out to the next one.
struct SPeriodCurve
{
    float rateIn, halfSlopeIn, dtIn;
    float rate, dtMiddle;
    float halfSlopeOut, dtOut;

    SPeriodCurve(const CTimeOfDay::SPeriod *aperiod, int i)
    {
        const CTimeOfDay::SPeriod &period = aperiod[i];
        const CTimeOfDay::SPeriod &periodPrev = aperiod[Prev(i)];
        halfSlopeIn = periodPrev.halfSlope;
        rateIn = periodPrev.rate + 2.0f * halfSlopeIn * periodPrev.dtSmoothOut;
        dtIn = period.dtSmoothIn;
        rate = period.rate;
        halfSlopeOut = period.halfSlope;
        dtOut = period.dtSmoothOut;
        dtMiddle = std::max(period.dtDuration - dtIn - dtOut, 0.0f);
    }

    float Duration() const { return dtIn + dtMiddle + dtOut; }

    // Fraction of a day covered after s seconds of the period.
    float Coverage(float s) const
    {
        const float sIn = std::min(s, dtIn);
        float x = RampCoverage(rateIn, halfSlopeIn, sIn);
        if (s <= dtIn)
            return x;
        const float sMiddle = std::min(s - dtIn, dtMiddle);
        x += rate * sMiddle;
        if (s <= dtIn + dtMiddle)
            return x;
        return x + RampCoverage(rate, halfSlopeOut, std::min(s - dtIn - dtMiddle, dtOut));
    }

    // Seconds into the period at which x of a day is covered; the duration beyond its end.
    float Seconds(float x) const
    {
        const float xIn = RampCoverage(rateIn, halfSlopeIn, dtIn);
        if (x < xIn)
            return RampSeconds(rateIn, halfSlopeIn, x);
        const float xMiddle = rate * dtMiddle;
        if (x < xIn + xMiddle)
            return dtIn + (x - xIn) / rate;
        const float s = dtIn + dtMiddle + RampSeconds(rate, halfSlopeOut, x - xIn - xMiddle);
        return std::min(s, Duration());
    }
};

void FireDayPeriodChanged(int32_t todpOld, int32_t todpNew)
{
    CSignalArgs args;
    args.args[args.count++].AssignEnum(kenumTodp, todpOld);
    args.args[args.count++].AssignEnum(kenumTodp, todpNew);
    FireSignal(&g_signalhub, ksignalDayPeriodChanged, &args);
    args.Release();
}

CSpliceList *PlistOfPeriods(const CTimeOfDay &tod, float CTimeOfDay::SPeriod::*pm, float scale)
{
    float afl[CTimeOfDay::s_cPeriod];
    for (int i = 0; i < CTimeOfDay::s_cPeriod; ++i)
        afl[i] = tod.m_aperiod[i].*pm * scale;
    return PSpliceListNew(CTimeOfDay::s_cPeriod, afl, kVarkFloat, CSpliceList::kModeOwned);
}

} // namespace

CTimeOfDay g_timeofday;

CTimeOfDay::CTimeOfDay()
{
    for (int i = 0; i < s_cPeriod; ++i)
        SetPeriodTiming(i, kadegBuiltInStart[i], kdtBuiltInDuration, kdtBuiltInSmoothIn, kdtBuiltInSmoothOut);
}

void CTimeOfDay::SetTime(float t)
{
    if (!std::isfinite(t))
        return;
    const float tPrev = m_t;
    m_t = WrapUnit(t);
    const int32_t todpOld = m_todp;
    int32_t todp = TODP_Night;
    for (int i = 0; i < s_cPeriod; ++i) {
        if (m_aperiod[i].tStart <= m_t)
            todp = i;
    }
    m_todp = todp;

    ObjectGroup::UpdateTimeOfDaySchedules(tPrev, m_t);
    if (g_encounterdirector.m_mode == kmodeDirectorFrozen)
        return;
    g_encounterdirector.UpdateTimeOfDaySlot(m_t);
    if (todp == todpOld)
        return;
    if (CTaskGraphMgr *ptaskgraphmgr = PTaskGraphMgr())
        ptaskgraphmgr->OnTimeOfDayChanged();
    g_encounterdirector.OnDayPeriodChanged(todpOld);
    FireDayPeriodChanged(todpOld, todp);
}

void CTimeOfDay::AddTime(float dt)
{
    if (!(std::fabs(dt) < kflInputMax))
        return;
    float t = m_t + dt;
    const float cDay = std::floor(t);
    m_day += int32_t(cDay);
    SetTime(t - cDay);
}

void CTimeOfDay::SetTimeForward(float t)
{
    if (WrapUnit(t) < m_t)
        ++m_day;
    SetTime(t);
}

void CTimeOfDay::SetPeriodTiming(int iPeriod, float degStartElevation, float dtDuration, float dtSmoothIn,
                                 float dtSmoothOut)
{
    if (iPeriod < 0 || iPeriod >= s_cPeriod)
        return;
    // Written so that every comparison with a NaN refuses.
    if (!(degStartElevation >= -kdegElevationMax && degStartElevation <= kdegElevationMax &&
          dtDuration > 0.0f && dtSmoothIn >= 0.0f && dtSmoothOut >= 0.0f &&
          dtSmoothIn + dtSmoothOut <= dtDuration))
        return;
    SPeriod &period = m_aperiod[iPeriod];
    period.radStartElevation = degStartElevation * kradPerDeg;
    period.dtDuration = dtDuration;
    period.dtSmoothIn = dtSmoothIn;
    period.dtSmoothOut = dtSmoothOut;
    m_fDirty = true;
}

void CTimeOfDay::SolarGeometry(SSolarGeometry *psolar) const
{
    const float day = float(m_dayOfYear);
    const float radDeclination = 0.4093f * std::sin((day - 81.0f) * 0.017073873f);
    const float radLatitude = m_latitude * kpi * 0.5f;
    psolar->sinDeclination = std::sin(radDeclination);
    psolar->cosDeclination = std::cos(radDeclination);
    psolar->sinLatitude = std::sin(radLatitude);
    psolar->cosLatitude = std::cos(radLatitude);
    psolar->tEquationOfTime = 0.0070833336f * std::sin((day - 80.0f) * 0.03369f) -
                              0.0053749997f * std::sin((day - 8.0f) * 0.017699113f);
    psolar->radAzimuthOffset = 2.0f * kpi * m_turnsAzimuthOffset;
}

void CTimeOfDay::SetDayOfYear(float day)
{
    if (!(std::fabs(day) < kflInputMax))
        return;
    m_dayOfYear = int32_t(day);
    m_fDirty = true;
}

void CTimeOfDay::SetLatitude(float latitude)
{
    m_latitude = latitude;
    m_fDirty = true;
}

bool CTimeOfDay::FInPeriods(uint32_t grfPeriod, int dayMin, int dayMax) const
{
    if (m_day < dayMin || m_day > dayMax)
        return false;
    for (int i = 0; i < s_cPeriod; ++i) {
        if ((grfPeriod >> i) & 1 && WrapUnit(m_t - m_aperiod[i].tStart) < m_aperiod[i].tLength)
            return true;
    }
    return false;
}

bool CTimeOfDay::FInWindow(const float atWindow[2], int dayMin, int dayMax) const
{
    if (m_day < dayMin || m_day > dayMax)
        return false;
    if (atWindow[0] <= atWindow[1])
        return atWindow[0] <= m_t && m_t < atWindow[1];
    return m_t >= atWindow[0] || m_t < atWindow[1];
}

void CTimeOfDay::RebuildPeriods()
{
    m_dtTotal = 0.0f;
    for (const SPeriod &period : m_aperiod)
        m_dtTotal += period.dtDuration;

    SSolarGeometry solar;
    SolarGeometry(&solar);
    for (int i = 0; i < s_cPeriod; ++i) {
        SPeriod &period = m_aperiod[i];
        const float s = std::sin(period.radStartElevation);
        const float cosH =
            (solar.sinLatitude * solar.sinDeclination - s) / (solar.cosDeclination * solar.cosLatitude);
        float tStart;
        if (!(cosH >= -1.0f && cosH <= 1.0f)) {
            tStart = s >= 0.0f ? 0.5f : 0.0f; // the sun never reaches the elevation
        } else {
            tStart = std::acos(cosH) / (2.0f * kpi);
            if (i == TODP_Sunset || i == TODP_Night)
                tStart = 1.0f - tStart;
        }
        period.tStart = tStart - solar.tEquationOfTime;
    }
    for (int i = 0; i < s_cPeriod; ++i) {
        m_aperiod[i].tLength = i + 1 < s_cPeriod ? m_aperiod[i + 1].tStart - m_aperiod[i].tStart
                                                 : m_aperiod[0].tStart + 1.0f - m_aperiod[i].tStart;
    }

    // The middle rates that make every period cover its length in its duration.
    float aMatrix[s_cPeriod * s_cPeriod] = {};
    float aInverse[s_cPeriod * s_cPeriod];
    float aRight[s_cPeriod];
    for (int i = 0; i < s_cPeriod; ++i) {
        const SPeriod &period = m_aperiod[i];
        const SPeriod &periodPrev = m_aperiod[Prev(i)];
        const SPeriod &periodNext = m_aperiod[Next(i)];
        const float in = period.dtSmoothIn, out = period.dtSmoothOut;
        const float dtMiddle = std::max(period.dtDuration - in - out, kdtMiddleMin);
        const float am = std::max(periodPrev.dtSmoothOut + in, kdtTransitionMin) * dtMiddle;
        const float bm = std::max(out + periodNext.dtSmoothIn, kdtTransitionMin) * dtMiddle;
        aMatrix[i * s_cPeriod + i] += 1.0f + in * periodPrev.dtSmoothOut / am + 0.5f * in * in / am +
                                      out * periodNext.dtSmoothIn / bm + 0.5f * out * out / bm;
        aMatrix[i * s_cPeriod + Prev(i)] += 0.5f * in * in / am;
        aMatrix[i * s_cPeriod + Next(i)] += 0.5f * out * out / bm;
        aRight[i] = period.tLength / dtMiddle;
    }
    const bool fInverted = InvertMatrix(s_cPeriod, aMatrix, aInverse);
    for (int i = 0; i < s_cPeriod; ++i) {
        float rate = 0.0f;
        if (fInverted) {
            for (int j = 0; j < s_cPeriod; ++j)
                rate += aInverse[i * s_cPeriod + j] * aRight[j];
        }
        if (!(rate >= krateMin)) // also a NaN of a singular system
            rate = krateMin;
        m_aperiod[i].rate = rate;
        m_aperiod[i].rateInverse = 1.0f / rate;
    }
    for (int i = 0; i < s_cPeriod; ++i) {
        SPeriod &period = m_aperiod[i];
        const SPeriod &periodNext = m_aperiod[Next(i)];
        period.halfSlope = 0.5f / std::max(period.dtSmoothOut + periodNext.dtSmoothIn, kdtSlopeMin) *
                           (periodNext.rate - period.rate);
    }
    for (int i = 0; i < s_cPeriod; ++i) {
        SPeriod &period = m_aperiod[i];
        if (std::fabs(m_aperiod[Next(i)].rate - period.rate) <= kdrateEqual) {
            period.dtSmoothOut = 0.0f;
            period.tSmoothOutCoverage = 0.0f;
        } else {
            period.tSmoothOutCoverage = RampCoverage(period.rate, period.halfSlope, period.dtSmoothOut);
        }
    }
    for (int i = 0; i < s_cPeriod; ++i) {
        SPeriod &period = m_aperiod[i];
        const SPeriod &periodPrev = m_aperiod[Prev(i)];
        if (std::fabs(period.rate - periodPrev.rate) <= kdrateEqual) {
            period.dtSmoothIn = 0.0f;
            period.tSmoothInCoverage = 0.0f;
        } else {
            const float dt = periodPrev.dtSmoothOut + period.dtSmoothIn;
            period.tSmoothInCoverage =
                RampCoverage(periodPrev.rate, periodPrev.halfSlope, dt) - periodPrev.tSmoothOutCoverage;
        }
    }
    m_fDirty = false;
}

float CTimeOfDay::TimeIncrease(float dt, int *pcDay) const
{
    *pcDay = 0;
    if (!(m_dtTotal > 0.0f) || !(dt > 0.0f))
        return 0.0f; // no timing: the clock holds its time
    const float cCycle = std::floor(dt / m_dtTotal);
    if (!(cCycle < kflInputMax))
        return 0.0f; // a step of a billion days or more is no frame's step
    *pcDay = int(cCycle);
    dt -= cCycle * m_dtTotal;

    // The walk starts where the current time lies on its period's curve.
    int i = m_todp;
    float x = WrapUnit(m_t - m_aperiod[i].tStart);
    float increase = 0.0f;
    for (int cPeriod = 0; cPeriod <= 2 * s_cPeriod && dt > 0.0f; ++cPeriod) {
        const SPeriodCurve curve(m_aperiod, i);
        const float s = curve.Seconds(x);
        const float dtLeft = curve.Duration() - s;
        if (dt < dtLeft) {
            increase += curve.Coverage(s + dt) - curve.Coverage(s);
            break;
        }
        // To the next period's start.
        increase += WrapUnit(m_aperiod[i].tLength - x);
        dt -= dtLeft;
        i = Next(i);
        x = 0.0f;
    }
    return increase;
}

void CTimeOfDay::Advance(float dt)
{
    if (m_fDirty)
        RebuildPeriods();
    int cDay;
    const float increase = TimeIncrease(dt, &cDay);
    m_day += cDay;
    float t = m_t + increase;
    while (t >= 1.0f) {
        t -= 1.0f;
        ++m_day;
    }
    while (t < 0.0f) {
        t += 1.0f;
        --m_day;
    }
    SetTime(t);
}

CSpliceList *CTimeOfDay::PlistStartElevations() const
{
    return PlistOfPeriods(*this, &SPeriod::radStartElevation, kdegPerRad);
}

CSpliceList *CTimeOfDay::PlistDurations() const
{
    return PlistOfPeriods(*this, &SPeriod::dtDuration, 1.0f);
}

CSpliceList *CTimeOfDay::PlistSmoothIns() const
{
    return PlistOfPeriods(*this, &SPeriod::dtSmoothIn, 1.0f);
}

CSpliceList *CTimeOfDay::PlistSmoothOuts() const
{
    return PlistOfPeriods(*this, &SPeriod::dtSmoothOut, 1.0f);
}

void CTimeOfDay::StoreInProfile() const
{
    if (g_worldmgr.FIsTitleWorld())
        return;
    g_gamestate.SetSavedTimeOfDay(m_t);
    g_gamestate.SetSavedDay(m_day);
}

void CTimeOfDay::RestoreSaved()
{
    m_day = g_gamestate.m_dataLive.m_nSavedDay;
    SetTime(g_gamestate.m_dataLive.m_tSavedTimeOfDay);
}

void ClearSavedTimeOfDay()
{
    g_gamestate.SetSavedTimeOfDay(0.0f);
    g_gamestate.SetSavedDay(0);
}

void CTimeOfDay::Tick()
{
    CTimeOfDay &tod = g_timeofday;
    tod.CopyWindParams();
    const float dt = g_pPolycutPlaying ? 0.0f : g_frameclock.m_aclk[CLOCKK_Game].m_dt * tod.TIME_OF_DAY_RATE;
    tod.Advance(dt);
}

void CTimeOfDay::CopyWindParams()
{
    m_windPrev = m_wind;
    const SRenderParamRow *arow = g_renderParams.blockFrame.m_arow;
    SWindParams &wind = m_wind;
    wind.speed = arow[RTWK_WindSpeed].value.fl;
    wind.gustAmplitude = arow[RTWK_GustAmplitude].value.fl;
    wind.vecDirection = WithW(arow[RTWK_WindDirection].value.vec, 0.0f);
    wind.gustVarianceRate = arow[RTWK_GustVarianceRate].value.fl;
    wind.gustTravelSpeed = arow[RTWK_GustTravelSpeed].value.fl;
    wind.gustAmplitudeHighFreq = arow[RTWK_GustAmplitudeHighFreq].value.fl;
    wind.vecGustScaleRangeHighFreq = WithW(arow[RTWK_GustScaleRangeHighFreq].value.vec, 0.0f);
    wind.gustDensity = arow[RTWK_GustDensity].value.fl;
    wind.vecGustMapScale = arow[RTWK_GustMapScale].value.vec;
    wind.vecGustMapScaleHighFreq = WithW(arow[RTWK_GustMapScaleHighFreq].value.vec, 0.0f);
    wind.gustMinimumHighFreq = arow[RTWK_GustMinimumHighFreq].value.fl;
    wind.zVelocity = arow[RTWK_WindZVelocity].value.fl;
    wind.radGustMapRotationHighFreq = arow[RTWK_GustMapRotationHighFreq].value.fl * kpi * 0.0055555557f;
    const float scaleAmount = arow[RTWK_GustScaleAmountHighFreq].value.fl;
    wind.vecGustScaleAmountHighFreq = {1.0f, scaleAmount, scaleAmount, scaleAmount};
}

void CTimeOfDay::UpdateLights()
{
    // The sun, moon and directional lights are world objects; none is spawned yet.
}
