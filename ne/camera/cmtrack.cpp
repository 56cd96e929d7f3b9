#include "ne/camera/cmtrack.h"

#include "ne/core/frameclock.h"
#include "ne/core/ptrset.h"
#include "ne/object/so.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kdtPerTick = 1.0 / 1440.0;
constexpr double kdtShortest = 1.0 / 120.0; // shorter curves jump to their end
constexpr float kflSettle = 0.0001f;

SVec4 Add(const SVec4 &a, const SVec4 &b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

SVec4 Sub(const SVec4 &a, const SVec4 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

SVec4 Scale(const SVec4 &a, float k)
{
    return {a.x * k, a.y * k, a.z * k, a.w * k};
}

double Seconds(int32_t tick)
{
    return tick * kdtPerTick;
}

} // namespace

int32_t CmTickFromSeconds(double seconds)
{
    return TickFromSeconds(seconds);
}

int32_t SCmTrack::TickNow() const
{
    const int iClock = clockKind == 1 ? CLOCKK_Unslowed : clockKind == 2 ? CLOCKK_Frame : CLOCKK_Game;
    return g_frameclock.m_aclk[iClock].m_tick;
}

void SCmTrack::EvaluateWithRate(SVec4 *pvalue, SVec4 *prate) const
{
    const int32_t now = TickNow();
    const double d = Seconds(tickEnd) - Seconds(tickStart);
    if (d > kdtShortest && FRunning(now)) {
        const float t = float((Seconds(now) - Seconds(tickStart)) / d);
        const float u = 1.0f - t;
        *pvalue = Add(Add(Scale(valueStart, u * u * (1.0f + 2.0f * t)), Scale(tangentStart, t * u * u)),
                      Sub(Scale(valueEnd, t * t * (3.0f - 2.0f * t)), Scale(tangentEnd, t * t * u)));
        if (prate)
            *prate = Add(Add(Scale(Sub(valueEnd, valueStart), 6.0f * (t - t * t)),
                             Scale(tangentStart, 1.0f - 4.0f * t + 3.0f * t * t)),
                         Scale(tangentEnd, 3.0f * t * t - 2.0f * t));
        return;
    }
    *pvalue = now < tickEnd ? valueStart : valueEnd;
    if (prate)
        *prate = now == tickEnd ? tangentEnd : now == tickStart ? tangentStart : SVec4{};
}

SVec4 SCmTrack::Evaluate() const
{
    SVec4 value;
    EvaluateWithRate(&value, nullptr);
    return value;
}

SVec4 SCmTrack::EvaluateScalar() const
{
    const SVec4 value = Evaluate();
    return {value.x, value.x, value.x, value.x};
}

void SCmTrack::SetImmediate(const SVec4 &value)
{
    valueStart = value;
    valueEnd = value;
    tangentStart = {};
    tangentEnd = {};
    tickStart = TickNow();
    tickEnd = tickStart;
}

SVec4 SCmTrack::EndTangent(bool fEaseOut) const
{
    if (fEaseOut)
        return {};
    return Sub(Scale(Sub(valueEnd, valueStart), 1.5f), Scale(tangentStart, 0.5f));
}

void SCmTrack::Retarget(const SVec4 &target, float delay, float duration, uint32_t grf)
{
    const int32_t now = TickNow();
    SVec4 value, rate;
    EvaluateWithRate(&value, &rate);
    if ((grf & kfCmTrackKeepMotion) && FRunning(now)) {
        const double dOld = Seconds(tickEnd) - Seconds(tickStart);
        valueStart = value;
        tangentStart = Scale(rate, float(duration / dOld));
    } else {
        const SVec4 d = Sub(value, target);
        if (std::fabs(d.x) < kflSettle && std::fabs(d.y) < kflSettle && std::fabs(d.z) < kflSettle &&
            std::fabs(d.w) < kflSettle) {
            valueStart = target;
            tangentStart = {};
            delay = 0.0f;
            duration = 0.0f;
        } else {
            const float k = (grf & kfCmTrackKeepMotion) ? 0.0f : (grf & kfCmTrackEaseOut) ? 2.0f : 1.0f;
            valueStart = value;
            tangentStart = Scale(Sub(target, value), k);
        }
    }
    valueEnd = target;
    tangentEnd = EndTangent((grf & kfCmTrackEaseOut) != 0);
    tickStart = CmTickFromSeconds(Seconds(now) + delay);
    tickEnd = CmTickFromSeconds(Seconds(tickStart) + duration);
}

void SCmPointTrack::SetImmediate(CLo *plo, const SVec4 &posLocal)
{
    target.Init(plo, posLocal);
    fEaseOut = 0;
    SVec4 pos = target.GetPosWorld();
    pos.w = 1.0f;
    SCmTrack::SetImmediate(pos);
}

void SCmPointTrack::MoveTo(const SVec4 &vel, const SVec4 &posStart, CLo *plo, const SVec4 &posLocal,
                           float duration, uint32_t grf)
{
    target.Init(plo, posLocal);
    fEaseOut = (grf & kfCmTrackEaseOut) ? 1 : 0;
    valueStart = posStart;
    tangentStart = Scale(vel, duration);
    valueEnd = target.GetPosWorld();
    valueEnd.w = 1.0f;
    tangentEnd = EndTangent(fEaseOut != 0);
    tickStart = TickNow();
    tickEnd = CmTickFromSeconds(Seconds(tickStart) + duration);
}

void SCmPointTrack::RetargetPoint(CLo *plo, const SVec4 &posLocal, float delay, float duration, uint32_t grf)
{
    target.Init(plo, posLocal);
    fEaseOut = (grf & kfCmTrackEaseOut) ? 1 : 0;
    SVec4 pos = target.GetPosWorld();
    pos.w = 1.0f;
    Retarget(pos, delay, duration, grf);
}

SVec4 SCmPointTrack::Evaluate()
{
    valueEnd = target.GetPosWorld();
    valueEnd.w = 1.0f;
    tangentEnd = EndTangent(fEaseOut != 0);
    return SCmTrack::Evaluate();
}

SVec4 SCmLookAt::LookPoint() const
{
    const CXo *pxo = PXo(plo);
    if (!pxo)
        return posStart;
    const SVec4 pos = pxo->GetPosWorld();
    const float w = weight.Evaluate().x;
    return {posStart.x + (pos.x + offset.x - posStart.x) * w,
            posStart.y + (pos.y + offset.y - posStart.y) * w,
            posStart.z + (pos.z + offset.z - posStart.z) * w, 1.0f};
}

void SCmLookAt::SetTarget(CLo *ploNew, const SVec4 &offsetNew, float seconds)
{
    const SVec4 posLook = LookPoint();
    if (ploNew == plo) {
        if (plo)
            posStart = posLook;
    } else if (plo && ploNew) {
        posStart = posLook;
        weight.SetImmediate({});
        weight.Retarget({1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, seconds, kfCmTrackKeepMotion | kfCmTrackEaseOut);
    } else {
        weight.SetImmediate({1.0f, 1.0f, 1.0f, 1.0f});
    }
    SetObject(ploNew);
    offset = offsetNew;
}

void SCmLookAt::FreezeAtCurrent()
{
    posStart = LookPoint();
    SetObject(nullptr);
}

void SCmLookAt::OnTargetGone(void *)
{
    FreezeAtCurrent();
}

void SCmLookAt::SetObject(CLo *ploNew)
{
    if (ploNew == plo)
        return;
    const uintptr_t entry =
        reinterpret_cast<uintptr_t>(static_cast<IPtrSetWatcher *>(this)) | CPtrSet::kgrfWatcher;
    if (plo)
        plo->referrers.Remove(reinterpret_cast<void *>(entry));
    plo = ploNew;
    if (plo)
        plo->referrers.Add(reinterpret_cast<void *>(entry));
}
