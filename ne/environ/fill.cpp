#include "ne/environ/fill.h"

#include "ne/core/frameclock.h"
#include "ne/object/lo.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/splicecallback.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t kevidOnStop = 85;
constexpr float kdtFadeOutMin = 0.0001f; // seconds
constexpr int32_t kclockkFillMax = 3;

// Seconds to ticks, rounded and held within the 32-bit range.
int32_t TicksFromSeconds(float sec)
{
    const double ticks = std::trunc(double(sec) * TICKS_PER_SECOND + 0.5);
    if (!(ticks > double(INT32_MIN)))
        return INT32_MIN;
    return ticks < double(INT32_MAX) ? int32_t(ticks) : INT32_MAX;
}

float SecondsFromTicks(int32_t tick)
{
    return float(tick) / TICKS_PER_SECOND;
}

} // namespace

extern const uint32_t g_cbCFill = sizeof(CFill);

void *PvCreateCFill(void *pvArena)
{
    return PvCreateBasic<CFill>(pvArena);
}

void DestroyCFill(void *pv)
{
    DeleteVirtualObject(pv);
}

QM_DEFINE_DATA_FACTORY(SFillData, kcidFillData)

SFillLists g_filllists;

CFill::~CFill()
{
    if (m_fActive)
        g_filllists.fills.Unlink(this);
}

void CFill::InitFromDefinition(const SSpawnArgs *pargs)
{
    CTriggerable::InitFromDefinition(pargs);
    if (!m_pdata || !FClassIdIsA(m_pdata->m_cid, kcidFillData))
        return;
    const SFillData &data = *static_cast<const SFillData *>(m_pdata);
    if (data.m_arowOverride)
        m_block.ApplyRows(data.m_arowOverride, data.m_cRowOverride);
    m_block.m_rtwkpri = data.m_rtwkpri;
}

int32_t CFill::TickNow() const
{
    switch (CLOCK_KIND) {
    case 1:
        return g_frameclock.m_aclk[CLOCKK_Unslowed].m_tick;
    case 2:
        return g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
    default:
        return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    }
}

float CFill::WeightAt(int32_t tick) const
{
    // In 64 bits: stamps may lie at the ends of the 32-bit range.
    float w;
    if (tick < m_tickFadeInEnd) {
        const int64_t dtick = int64_t(m_tickFadeInEnd) - m_tickFadeInStart;
        w = dtick > 0 ? float(int64_t(tick) - m_tickFadeInStart) / float(dtick) : 0.0f;
    } else if (tick < m_tickHoldEnd || m_fHolding) {
        w = 1.0f;
    } else if (tick < m_tickFadeOutEnd) {
        const float h =
            float(int64_t(tick) - m_tickHoldEnd) / float(int64_t(m_tickFadeOutEnd) - m_tickHoldEnd);
        w = (1.0f - h) * (1.0f - h);
    } else {
        w = 0.0f;
    }
    return w * m_wPeak;
}

float CFill::CurrentWeight() const
{
    return WeightAt(TickNow());
}

void CFill::Activate()
{
    const int32_t tick = TickNow();
    int32_t tickStart = tick;
    if (PRESERVE_U_CUR_ON_RETRIGGER && m_fActive)
        tickStart = TicksFromSeconds(SecondsFromTicks(tick) - CurrentWeight() * FADE_IN_TIME);
    m_tickFadeInStart = tickStart;
    m_tickFadeInEnd = TicksFromSeconds(SecondsFromTicks(tickStart) + FADE_IN_TIME);
    m_tickHoldEnd = TicksFromSeconds(SecondsFromTicks(m_tickFadeInEnd) + PEAK_TIME);
    m_tickFadeOutEnd = TicksFromSeconds(SecondsFromTicks(m_tickHoldEnd) + FADE_OUT_TIME);
    m_wPeak = 1.0f;
    m_fHolding = HOLD_AT_PEAK;
    if (!m_fActive) {
        g_filllists.fills.Append(this);
        m_fActive = true;
    }
    RunSpliceCallback(this, EVID_OnTrigger);
}

void CFill::Deactivate()
{
    if (!m_fActive)
        return;
    m_fActive = false;
    g_filllists.fills.Unlink(this);
    m_block.SetWeight(0.0f);
    RunSpliceCallback(this, EVID_OnUntrigger);
}

void CFill::Despawn()
{
    Deactivate();
    CTriggerable::Despawn();
}

void CFill::FadeOut(float dt)
{
    if (!m_fActive)
        return;
    RunSpliceCallback(this, kevidOnStop);
    if (!(dt >= kdtFadeOutMin)) {
        Deactivate();
        return;
    }
    const int32_t tick = TickNow();
    m_wPeak = WeightAt(tick);
    m_tickFadeInStart = m_tickFadeInEnd = m_tickHoldEnd = tick;
    m_fHolding = false;
    m_tickFadeOutEnd = TicksFromSeconds(SecondsFromTicks(tick) + dt);
}

void CFill::SetClockKind(int32_t clockk)
{
    if (clockk < 0 || clockk > kclockkFillMax || clockk == CLOCK_KIND)
        return;
    CLOCK_KIND = clockk;
}

void DeactivateAllFills()
{
    while (CFill *pfill = g_filllists.fills.pFirst)
        pfill->Deactivate();
}
