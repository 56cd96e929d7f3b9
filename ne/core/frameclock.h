#pragma once

#include <cstdint>

// The frame clock: measures each frame and turns it into game time on five scaled tick
// clocks, a real-time clock and the wall-clock date. One process-wide object, advanced
// once per frame by the main thread; other threads may read tick fields without locks
// (32-bit reads, possibly one frame old).

// Game time unit: 1/1440 s. Tick counts are int32 and saturate at the 32-bit limits.
constexpr int32_t TICKS_PER_SECOND = 1440;
// Stamp of a time that was never set: ten seconds before tick 0.
constexpr int32_t TICK_NEVER = -14400;

enum clockk : int32_t
{
    CLOCKK_Game = 0,     // factors 0..26: nearly all gameplay timing
    CLOCKK_Unslowed = 1, // factors 0..9: world timers, camera, script waits
    CLOCKK_Frame = 2,    // factor 0 only: the frame function, hit-stop ramps, input, UI
    CLOCKK_Mission = 3,  // factors 0..27: the mission task graph
    CLOCKK_Effects = 4,  // factors 0..24: particles and render effects
    CLOCKK_Max = 5,
};

struct STickClock
{
    int32_t m_tick;  // ticks
    float m_dt;      // seconds, this frame's step (frame step x m_rScale)
    float m_dtCarry; // seconds not yet turned into whole ticks, may be negative
    float m_rScale;  // cumulative time scale of the clock's factors
};
static_assert(sizeof(STickClock) == 16);

struct SRealClock
{
    int32_t m_tick;  // ticks
    float m_dt;      // seconds, this frame's real step
    float m_dtCarry; // seconds
};

// Last four values of one clock: entry (m_iNewest + k) % 4 is the value k frames ago.
struct STickHistory
{
    int32_t m_iNewest;  // 0..3
    int32_t m_cEntries; // 0..4
    int32_t m_atick[4];

    void Push(int32_t tick);
    int32_t TickAgo(int32_t cFrame) const { return m_atick[(m_iNewest + cFrame) & 3]; }
};

// Called when a time-scale factor changes value; pvArg is the setter's pass-through argument.
using PfnFactorChanged = void (*)(int iFactor, float rOld, float rNew, void *pvArg);

// What the clock reads, and the services of the areas above the core that it drives.
// The counter and wall clock default to the platform's; a null service behaves as absent
// (no hit-stops, no multiplayer session, no current cinematic). The areas that provide a
// service fill their entry before main; tests replace entries to drive the clock.
struct SFrameClockLinks
{
    int64_t (*pfnCounter)();         // performance counter, s_qpcPerSecond per second
    uint64_t (*pfnWallClockNs)();    // ns since 1970-01-01 00:00 UTC
    void (*pfnHitchExpire)();        // drop global hit-stops whose ramp-out is over
    float (*pfnHitchGlobalScale)();  // product of the global hit-stop scales
    void (*pfnHitchClearAll)();      // remove every hit-stop
    int32_t (*pfnNetSessionState)(); // 0 while no multiplayer session is active
    bool (*pfnFCinematicCur)();      // true while a cinematic is current
};

constexpr int FACTOR_Max = 28;
constexpr int FACTOR_HitStop = 22;    // set every tick from the global hit-stops
constexpr int FACTOR_NetSession = 27; // set every tick: 0 while a session is active

// Owned by the main thread.
class CFrameClock
{
public:
    // Once, in start-up phase 2: all factors to 1, histories and wall clock filled.
    void Start();
    // Once per frame.
    void Tick();
    // i in 0..FACTOR_Max-1 (others are ignored); calls the factor's callback on a change.
    void SetScaleFactor(int i, float r, void *pvArg);
    // fAll false keeps the pause factors 0 and 1 (world reset).
    void ResetLayers(bool fAll);
    void RefreshWallClock();
    // Clock 0's scale while a cinematic is current, else 1.
    float GameScaleInCinematic() const;

    float m_dtFrame; // seconds, the frame step before any scaling
    STickClock m_aclk[CLOCKK_Max];
    STickHistory m_histGame;      // clock 0's ticks
    STickHistory m_histFrame;     // clock 2's ticks
    float m_arFactor[FACTOR_Max]; // 1 normal speed, 0 stopped
    PfnFactorChanged m_apfnFactorChanged[FACTOR_Max];
    int64_t m_qpcFrameStart; // counter stamp where this frame's measurement began
    int64_t m_dqpcFrame;     // counter ticks measured for this frame, unclamped
    int64_t m_qpcRealLast;   // counter stamp of the previous real-time update
    SRealClock m_clkReal;
    int32_t m_nWallStatus;  // 0 after every wall-clock refresh
    int64_t m_usUtc;        // microseconds since 0001-01-01 00:00 UTC
    int64_t m_usLocal;      // the same in local time
    int64_t m_usZoneOffset; // m_usLocal - m_usUtc
    int64_t m_usUtcAtStart; // m_usUtc when the clock was started

    static int64_t s_qpcPerSecond;  // counter ticks per second, set before start-up
    static bool s_fAllowSlowFrames; // caps the frame step at 1/15 s instead of 1/30 s
    static SFrameClockLinks s_links;

private:
    void RecomputeScales();
};

// The process-wide frame clock: zero (all factors 0) until Start.
extern CFrameClock g_frameclock;

// Seconds as ticks: truncate(seconds x 1440 + 0.5), saturated at the 32-bit limits; 0 for NaN.
int32_t TickFromSeconds(double seconds);

// Adds dt seconds to a tick clock: the tick becomes the rounded total time and the rounding
// error is carried into the next step.
void AdvanceTickClock(int32_t *ptick, float dt, float *pdtCarry);

// Wall time (microseconds since 0001-01-01 UTC) moved by cDays calendar days with the clock
// set to hour:00:00 local; times before 1970 count as 1970-01-01 00:00 UTC.
int64_t AddDaysSetHourUs(int64_t usWall, int cDays, int hour);
