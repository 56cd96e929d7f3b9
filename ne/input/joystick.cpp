#include "ne/core/frameclock.h"
#include "ne/input/buttonkindsets.h"
#include "ne/input/joy.h"
#include "ne/input/stickheading.h"
#include "ne/input/usermgr.h"

#include <cmath>

// The analog queries of controller objects: sticks with their histories and flicks, touch
// points, motion and the raw mouse delta.

namespace {

constexpr float kaMotionRateWeight[] = {0.4f, 0.3f, 0.2f, 0.1f};
constexpr float kStepsPerSecond = 59.999996f;

bool FAbscapkRequested(const SJoyMaskSet &set, int32_t abscapk)
{
    return abscapk >= 0 && abscapk < kcAbscapk && (set.req.grfAbscapk & (uint64_t{1} << abscapk));
}

void Turn(float *px, float *py)
{
    TurnByContork(CurrentContork(), px, py);
}

void TurnVector3(const float *avIn, float av[3])
{
    av[0] = avIn[0];
    av[1] = avIn[1];
    av[2] = avIn[2];
    Turn(&av[0], &av[1]);
}

} // namespace

int32_t CJoy::CapkGranted(const SJoyMaskSet &set, int32_t abscapk) const
{
    if (!FAbscapkRequested(set, abscapk))
        return -1;
    const int32_t capk = CapkFromAbscapkCurrentLayout(abscapk);
    return capk >= 0 && (set.grfCapkGranted & (1u << capk)) ? capk : -1;
}

const SStick *CJoy::PStickGranted(const SJoyMaskSet &set, int32_t abscapk) const
{
    const int32_t capk = CapkGranted(set, abscapk);
    if (capk == CAPK_LeftStick)
        return &m_ppadslot->stickLeft;
    if (capk == CAPK_RightStick)
        return &m_ppadslot->stickRight;
    return nullptr;
}

SStickValue CJoy::StickSummary(const SJoyMaskSet &set, int32_t abscapk) const
{
    SStickValue v = {};
    const int32_t capk = CapkGranted(set, abscapk);
    const SPadSlot &slot = *m_ppadslot;
    if (capk == CAPK_LeftStick)
        v = {slot.xLeft, slot.yLeft, slot.magLeft};
    else if (capk == CAPK_RightStick)
        v = {slot.xRight, slot.yRight, slot.magRight};
    Turn(&v.x, &v.y);
    return v;
}

float CJoy::UStickMagFromBtnk(int32_t abscapk) const
{
    return StickSummary(setCapture, abscapk).mag;
}

float CJoy::UStickMagFromBtnkPeek(int32_t abscapk) const
{
    return StickSummary(setPeek, abscapk).mag;
}

float CJoy::XStickFromBtnk(int32_t abscapk) const
{
    return StickSummary(setCapture, abscapk).x;
}

float CJoy::XStickFromBtnkPeek(int32_t abscapk) const
{
    return StickSummary(setPeek, abscapk).x;
}

float CJoy::YStickFromBtnk(int32_t abscapk) const
{
    return StickSummary(setCapture, abscapk).y;
}

float CJoy::YStickFromBtnkPeek(int32_t abscapk) const
{
    return StickSummary(setPeek, abscapk).y;
}

float CJoy::RadHeading(const SJoyMaskSet &set, int32_t abscapk) const
{
    const SStick *pstick = PStickGranted(set, abscapk);
    if (!pstick || pstick->histB.cEntry == 0)
        return 0.0f;
    return RadWrap(pstick->histB.Nth(0).radHeading + RadOffsetFromContork(CurrentContork()));
}

float CJoy::RadStickHeadingFromBtnk(int32_t abscapk) const
{
    return RadHeading(setCapture, abscapk);
}

float CJoy::RadStickHeadingFromBtnkPeek(int32_t abscapk) const
{
    // Without the peek grant, where the view object faces.
    if (!PStickGranted(setPeek, abscapk))
        return RadFacingHeading(PViewObject());
    return RadHeading(setPeek, abscapk);
}

int32_t CJoy::StickFlickFromBtnk(int32_t abscapk) const
{
    const SStick *pstick = PStickGranted(setCapture, abscapk);
    return pstick ? StickFlickState(*pstick) : kStickFlickNone;
}

void CJoy::StickRawFromBtnk(int32_t abscapk, float *px, float *py) const
{
    *px = *py = 0.0f;
    const SStick *pstick = PStickGranted(setCapture, abscapk);
    if (!pstick)
        return;
    float mag;
    StickShape(*pstick, pstick->bRawX, pstick->bRawY, px, py, &mag);
    Turn(px, py);
}

void CJoy::StickSampleFromBtnk(int32_t stickhistk, int32_t abscapk, float dtWindow,
                               const SStickResponseMap &weightmap, float *px, float *py, float *pmag,
                               float *pradHeading) const
{
    *px = *py = *pmag = *pradHeading = 0.0f;
    const SStick *pstick = PStickGranted(setCapture, abscapk);
    if (!pstick)
        return;
    const SStickHistory &hist = stickhistk == STICKHISTK_Game ? pstick->histA : pstick->histB;
    if (hist.cEntry == 0)
        return;
    const SStickHistoryEntry &newest = hist.Nth(0);
    if (hist.cEntry < 2) {
        *pradHeading = newest.radHeading;
        return;
    }
    float sumX = 0.0f, sumY = 0.0f, sumMag = 0.0f, sumRad = 0.0f, sumWeight = 0.0f;
    for (int k = 0; k + 1 < hist.cEntry; ++k) {
        const SStickHistoryEntry &eNew = hist.Nth(k);
        const SStickHistoryEntry &eOld = hist.Nth(k + 1);
        const float hNew = float(newest.tick - eNew.tick) / TICKS_PER_SECOND;
        if (hNew > dtWindow)
            break;
        const float span = float(eNew.tick - eOld.tick) / TICKS_PER_SECOND;
        const int cStep = std::max(1, int(span * kStepsPerSecond + 0.5f));
        for (int i = 0; i < cStep; ++i) {
            const float t = float(i) / float(cStep);
            const float h = hNew + t * span;
            if (h > dtWindow)
                break;
            const float w =
                MapClamped(h, weightmap.inMin, weightmap.inMax, weightmap.outMin, weightmap.outMax);
            const float radNew = RadWrap(eNew.radHeading - newest.radHeading);
            const float radOld = RadWrap(eOld.radHeading - newest.radHeading);
            sumX += w * (eNew.x + t * (eOld.x - eNew.x));
            sumY += w * (eNew.y + t * (eOld.y - eNew.y));
            sumMag += w * (eNew.mag + t * (eOld.mag - eNew.mag));
            sumRad += w * (radNew + t * RadWrap(radOld - radNew));
            sumWeight += w;
        }
    }
    if (sumWeight > 0.0f) {
        *px = sumX / sumWeight;
        *py = sumY / sumWeight;
        *pmag = sumMag / sumWeight;
        sumRad /= sumWeight;
    }
    Turn(px, py);
    *pradHeading = RadWrap(newest.radHeading + sumRad + RadOffsetFromContork(CurrentContork()));
}

void CJoy::StickAtTime(int32_t stickhistk, int32_t abscapk, int32_t tick, float *px, float *py, float *pmag,
                       float *pradHeading) const
{
    *px = *py = *pmag = *pradHeading = 0.0f;
    const SStick *pstick = PStickGranted(setCapture, abscapk);
    if (!pstick)
        return;
    const SStickHistoryEntry entry =
        ::StickAtTime(stickhistk == STICKHISTK_Game ? pstick->histA : pstick->histB, tick);
    *px = entry.x;
    *py = entry.y;
    *pmag = entry.mag;
    *pradHeading = RadWrap(entry.radHeading + RadOffsetFromContork(CurrentContork()));
    Turn(px, py);
}

void CJoy::RawMouseDelta(int32_t abscapk, float *px, float *py) const
{
    *px = *py = 0.0f;
    if (CapkGranted(setCapture, abscapk) != CAPK_Mouse)
        return;
    *px = m_ppadslot->dxMouseRaw;
    *py = m_ppadslot->dyMouseRaw;
}

float CJoy::RawMouseDeltaX() const
{
    float x, y;
    RawMouseDelta(ABSCAPK_Mouse, &x, &y);
    return x;
}

float CJoy::RawMouseDeltaY() const
{
    float x, y;
    RawMouseDelta(ABSCAPK_Mouse, &x, &y);
    return y;
}

int32_t CJoy::TouchPoints(float axy[][2]) const
{
    if (CapkGranted(setCapture, ABSCAPK_TouchPad) != CAPK_TouchPad)
        return 0;
    for (int i = 0; i < m_ppadslot->cTouch; ++i) {
        axy[i][0] = m_ppadslot->axyTouch[i][0];
        axy[i][1] = m_ppadslot->axyTouch[i][1];
    }
    return m_ppadslot->cTouch;
}

void CJoy::GyroVector(float av[3], bool fPeek) const
{
    av[0] = av[1] = av[2] = 0.0f;
    if (CapkGranted(fPeek ? setPeek : setCapture, ABSCAPK_Gyro) == CAPK_Gyro)
        TurnVector3(m_ppadslot->avGyro, av);
}

void CJoy::MotionVector(float av[3], bool fPeek) const
{
    av[0] = av[1] = av[2] = 0.0f;
    if (CapkGranted(fPeek ? setPeek : setCapture, ABSCAPK_Gyro) == CAPK_Gyro)
        TurnVector3(m_ppadslot->avMotion, av);
}

void CJoy::MotionRate(float av[3], bool fPeek) const
{
    av[0] = av[1] = av[2] = 0.0f;
    if (CapkGranted(fPeek ? setPeek : setCapture, ABSCAPK_Gyro) != CAPK_Gyro)
        return;
    const SPadSlot &slot = *m_ppadslot;
    float avSum[3] = {};
    for (int k = 0; k < 4 && k + 1 < slot.cMotion; ++k) {
        const SMotionEntry &eNew = slot.amotion[(slot.iMotionHead + k) % kcMotionHistory];
        const SMotionEntry &eOld = slot.amotion[(slot.iMotionHead + k + 1) % kcMotionHistory];
        const float dt = float(eNew.tick - eOld.tick) / TICKS_PER_SECOND;
        if (dt <= 0.0f)
            continue;
        for (int c = 0; c < 3; ++c)
            avSum[c] += kaMotionRateWeight[k] * (eNew.avMotion[c] - eOld.avMotion[c]) / dt;
    }
    TurnVector3(avSum, av);
}

bool CJoy::FIsPadActive() const
{
    if (m_player < 0)
        return false;
    const SPadSlot &slot = *m_ppadslot;
    const uint64_t *aqw = slot.btns.grfDown.aqw;
    return (aqw[0] & g_fbtnmaskPadActivity.aqw[0]) || (aqw[1] & g_fbtnmaskPadActivity.aqw[1]) ||
           slot.magLeft > 0.0f || slot.magRight > 0.0f;
}

bool CJoy::FIsPadActiveForJoy() const
{
    if (m_player < 0)
        return false;
    const SPadSlot &slot = *m_ppadslot;
    const uint32_t grfCapk = setCapture.grfCapkGranted;
    if (((grfCapk & (1u << CAPK_LeftStick)) && slot.magLeft > 0.0f) ||
        ((grfCapk & (1u << CAPK_RightStick)) && slot.magRight > 0.0f))
        return true;
    const uint64_t *aqw = slot.btns.grfDown.aqw;
    return (aqw[0] & setCapture.agrfFbtnGranted[0]) || (aqw[1] & setCapture.agrfFbtnGranted[1]);
}
