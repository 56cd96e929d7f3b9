#include "ne/input/stick.h"

#include "ne/core/frameclock.h"
#include "ne/input/stickheading.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

constexpr float kInnerRadiusCap = 0.6f;
constexpr float kInMaxDefault = 0.9f;
constexpr float kSqrt2 = 1.4142135f;
constexpr float kInnerRadiusSlope = 0.58578646f; // 2 - sqrt 2: p of 1 gives a factor of 2
constexpr float kHistAMinSpacing = 0.022222223f; // 1/45 s
constexpr float kFlickWindowTicks = 143.5f;      // 0.1 s
constexpr float kFlickRate = 10.0f;              // magnitude per second

constexpr SStickResponse kastickresponse[] = {
    {false, -1.0f}, {false, 0.0f}, {false, 1.0f}, {false, 0.0f}, {true, -1.0f},
};

} // namespace

float MapClamped(float v, float a, float b, float c, float e)
{
    if (a == b)
        return v < a ? c : e;
    float t = std::clamp((v - a) / (b - a), 0.0f, 1.0f);
    return c + (e - c) * t;
}

SStickResponse g_stickresponse = kastickresponse[0];

void ApplyStickResponseParams(int32_t option)
{
    if (option < 0 || option >= static_cast<int32_t>(std::size(kastickresponse)))
        return;
    g_stickresponse = kastickresponse[option];
}

void SStickHistory::Push(const SStickHistoryEntry &entry)
{
    iHead = (iHead + kcStickHistory - 1) % kcStickHistory;
    aentry[iHead] = entry;
    cEntry = std::min(cEntry + 1, kcStickHistory);
}

void SStickHistory::Clear()
{
    iHead = 0;
    cEntry = 0;
    Push({TICK_NEVER, 0.0f, 0.0f, 0.0f, 0.0f});
}

void StickShape(const SStick &stick, uint8_t bRawX, uint8_t bRawY, float *px, float *py, float *pmag)
{
    const int d = stick.bDeadZone;
    const int dx = bRawX - kbStickCentre;
    const int dy = kbStickCentre - bRawY;
    if (std::abs(dx) <= d && std::abs(dy) <= d) {
        *px = *py = *pmag = 0.0f;
        return;
    }
    float x, y;
    if (g_stickresponse.fRadial) {
        x = std::copysign(
            MapClamped(static_cast<float>(std::abs(dx)), static_cast<float>(d), 127.0f, 0.0f, 1.0f),
            static_cast<float>(dx));
        y = std::copysign(
            MapClamped(static_cast<float>(std::abs(dy)), static_cast<float>(d), 127.0f, 0.0f, 1.0f),
            static_cast<float>(dy));
    } else {
        x = MapClamped(bRawX, 0.0f, 255.0f, -1.0f, 1.0f);
        y = MapClamped(bRawY, 0.0f, 255.0f, 1.0f, -1.0f);
    }
    *px = x;
    *py = y;
    *pmag = std::sqrt(x * x + y * y);
}

void SetStickDeadZone(SStick *pstick, uint8_t bDeadZone)
{
    const float p = g_stickresponse.p;
    const float k = p >= 0.0f ? p * kInnerRadiusSlope + kSqrt2 : MapClamped(p, -1.0f, 0.0f, 1.0f, kSqrt2);
    pstick->bDeadZone = bDeadZone;
    pstick->resp.inMin = std::min(bDeadZone / 127.0f * k, kInnerRadiusCap);
}

void ResetStick(SStick *pstick)
{
    pstick->bRawX = kbStickCentre;
    pstick->bRawY = kbStickCentre;
    pstick->resp = {kbStickDeadZoneDefault / 127.0f, kInMaxDefault, 0.0f, 1.0f};
    SetStickDeadZone(pstick, kbStickDeadZoneDefault);
    pstick->resp.inMax = kInMaxDefault;
    pstick->histA.Clear();
    pstick->histB.Clear();
    pstick->xLast = pstick->yLast = pstick->magLast = 0.0f;
}

void StickSample(SStick *pstick, uint8_t bRawX, uint8_t bRawY, const SStickStamp &stamp, float *px, float *py,
                 float *pmag)
{
    float sx, sy, m;
    StickShape(*pstick, bRawX, bRawY, &sx, &sy, &m);
    const SStickResponseMap &r = pstick->resp;
    const float c = m < r.inMin ? 0.0f : MapClamped(m, r.inMin, r.inMax, r.outMin, r.outMax);
    float x = 0.0f, y = 0.0f;
    if (c != 0.0f && m > 0.0f) {
        x = sx / m * c;
        y = sy / m * c;
    }
    const float radHeading = RadStickHeading(stamp.pobjHeading, true, c, x, y);

    SStickHistory &histB = pstick->histB;
    const SStickHistoryEntry entryB = {stamp.tickUnscaled, x, y, c, radHeading};
    if (histB.cEntry > 0 && histB.Nth(0).tick == stamp.tickUnscaled)
        histB.Nth(0) = entryB;
    else
        histB.Push(entryB);

    SStickHistory &histA = pstick->histA;
    const SStickHistoryEntry entryA = {stamp.tickGame, x, y, c, radHeading};
    if (histA.cEntry < 2 ||
        static_cast<float>(histA.Nth(0).tick - histA.Nth(1).tick) / TICKS_PER_SECOND > kHistAMinSpacing)
        histA.Push(entryA);
    else
        histA.Nth(0) = entryA;

    if (c != 0.0f) {
        if (StickFlickState(*pstick) == kStickFlickBack) {
            // While springing back, keep pointing where the stick was flicked.
            const float xKeep = pstick->xLast * c;
            const float yKeep = pstick->yLast * c;
            histA.Nth(0).x = histB.Nth(0).x = xKeep;
            histA.Nth(0).y = histB.Nth(0).y = yKeep;
            x = xKeep;
            y = yKeep;
        } else {
            pstick->xLast = x;
            pstick->yLast = y;
            pstick->magLast = c;
        }
    }
    pstick->bRawX = bRawX;
    pstick->bRawY = bRawY;
    *px = x;
    *py = y;
    *pmag = c;
}

int32_t StickFlickState(const SStick &stick)
{
    const SStickHistory &hist = stick.histB;
    if (hist.cEntry < 2)
        return kStickFlickNone;
    const int32_t tickNewest = hist.Nth(0).tick;
    for (int k = 0; k + 1 < hist.cEntry; ++k) {
        const SStickHistoryEntry &older = hist.Nth(k + 1);
        if (static_cast<float>(tickNewest - older.tick) > kFlickWindowTicks)
            break;
        const SStickHistoryEntry &newer = hist.Nth(k);
        const int32_t dtick = newer.tick - older.tick;
        if (dtick == 0)
            continue;
        const float rate = (newer.mag - older.mag) / (static_cast<float>(dtick) / TICKS_PER_SECOND);
        if (rate > kFlickRate)
            return kStickFlickOut;
        if (rate < -kFlickRate)
            return kStickFlickBack;
    }
    return kStickFlickNone;
}

float RadWrap(float rad)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    rad = std::remainder(rad, 2.0f * kPi);
    return rad;
}

SStickHistoryEntry StickAtTime(const SStickHistory &hist, int32_t tick)
{
    if (hist.cEntry < 2)
        return hist.Nth(0);
    for (int k = 0; k + 1 < hist.cEntry; ++k) {
        const SStickHistoryEntry &newer = hist.Nth(k);
        const SStickHistoryEntry &older = hist.Nth(k + 1);
        if (tick >= newer.tick)
            return newer;
        if (tick >= older.tick) {
            const float t =
                static_cast<float>(tick - older.tick) / static_cast<float>(newer.tick - older.tick);
            return {tick, older.x + (newer.x - older.x) * t, older.y + (newer.y - older.y) * t,
                    older.mag + (newer.mag - older.mag) * t,
                    RadWrap(older.radHeading + RadWrap(newer.radHeading - older.radHeading) * t)};
        }
    }
    return hist.Nth(hist.cEntry - 1);
}

void TurnByContork(int32_t contork, float *px, float *py)
{
    const float x = *px, y = *py;
    switch (contork) {
    case CONTORK_Left:
        *px = -y;
        *py = x;
        break;
    case CONTORK_Right:
        *px = y;
        *py = -x;
        break;
    case CONTORK_UpsideDown:
        *px = -x;
        *py = -y;
        break;
    default:
        break;
    }
}

float RadOffsetFromContork(int32_t contork)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    switch (contork) {
    case CONTORK_Left:
        return kPi / 2.0f;
    case CONTORK_Right:
        return -kPi / 2.0f;
    case CONTORK_UpsideDown:
        return kPi;
    default:
        return 0.0f;
    }
}
