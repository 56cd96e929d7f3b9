#include "ne/render/effecttime.h"

#include "ne/core/frameclock.h"

#include <atomic>
#include <cstdint>

namespace {

constexpr double kflEffectTimeMax = 10000.0;

std::atomic<int32_t> s_atickRef[4] = {TICK_NEVER, TICK_NEVER, TICK_NEVER, TICK_NEVER};

float EffectTimeOf(int iref, int32_t clk)
{
    const int32_t tick = g_frameclock.m_aclk[clk].m_tick;
    const double t = double(tick) / TICKS_PER_SECOND -
                     double(s_atickRef[iref].load(std::memory_order_relaxed)) / TICKS_PER_SECOND;
    if (t > kflEffectTimeMax || !(t >= 0.0)) {
        s_atickRef[iref].store(tick, std::memory_order_relaxed);
        return 0.0f;
    }
    return float(t);
}

} // namespace

float EffectTimeSeconds()
{
    return EffectTimeOf(0, CLOCKK_Game);
}

float EffectTimeSecondsClock1()
{
    return EffectTimeOf(1, CLOCKK_Unslowed);
}

float EffectTimeSecondsClock2()
{
    return EffectTimeOf(2, CLOCKK_Frame);
}

float EffectTimeSecondsClock4()
{
    return EffectTimeOf(3, CLOCKK_Effects);
}

void ResetEffectClocks()
{
    for (std::atomic<int32_t> &tick : s_atickRef)
        tick.store(TICK_NEVER, std::memory_order_relaxed);
}
