#include "ne/camera/cmmouse.h"

#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/math/scalar.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kflPivotReset = 2000.0f;
constexpr float kflPivotMin = 0.1f;
constexpr float kflWheelStep = 10.0f;
constexpr float kflOrbitPerPixel = 0.004f;
constexpr float kflOrbitPitchMax = 1.4707963f;
constexpr float kflFlyPitchMax = 1.5f;
constexpr float kflFlySpeedMin = 100.0f, kflFlySpeedMax = 20000.0f;

struct SDragCode
{
    uint32_t code;
    int32_t state;
    bool fFirstScheme; // only with the first scheme switch
};

constexpr SDragCode s_adragcode[] = {
    {20, CMDRAG_Orbit, false},   {36, CMDRAG_Pan, false},    {68, CMDRAG_Dolly, false},
    {52, CMDRAG_Dolly, false},   {69, CMDRAG_Fly, false},    {19, CMDRAG_Light, true},
    {2064, CMDRAG_Orbit, false}, {2080, CMDRAG_Pan, false},  {2112, CMDRAG_Dolly, false},
    {2576, CMDRAG_Fly, false},   {3088, CMDRAG_Light, true},
};

bool g_fCmMouseFirstScheme = false;

int32_t DragStateOfCode(uint32_t code)
{
    for (const SDragCode &dc : s_adragcode)
        if (dc.code == code && (!dc.fFirstScheme || g_fCmMouseFirstScheme))
            return dc.state;
    return -2;
}

// Wheel gain by fly speed: linear through (500, 25000), (2500, 50000), (10000, 100000).
float FlyWheelGain(float speed)
{
    constexpr float ax[3] = {500.0f, 2500.0f, 10000.0f}, ay[3] = {25000.0f, 50000.0f, 100000.0f};
    if (speed <= ax[0])
        return ay[0];
    if (speed >= ax[2])
        return ay[2];
    const int i = speed < ax[1] ? 0 : 1;
    return ay[i] + (ay[i + 1] - ay[i]) * (speed - ax[i]) / (ax[i + 1] - ax[i]);
}

// The curve through (0, 0), (0.5, m), (1, 1 x sign of m's end).
float ThreePoint(float x, float yMid, float yEnd)
{
    x = std::clamp(x, 0.0f, 1.0f);
    return x < 0.5f ? yMid * x * 2.0f : yMid + (yEnd - yMid) * (x - 0.5f) * 2.0f;
}

} // namespace

bool CCmMouseSink::HandleEvent(const SInputEvent *pevent)
{
    return m_pcm->HandleInputEvent(*pevent);
}

CCmMouse::CCmMouse() : CCm(s_priority), m_sink(this) {}

void CCmMouse::Activate()
{
    g_inputq.AttachSink(&m_sink);
    RegisterListener();
}

void CCmMouse::Deactivate(CCm *)
{
    RequestViewCut();
    g_inputq.DetachSink(&m_sink);
    UnregisterListener();
}

SVec4 CCmMouse::FocusPos() const
{
    SXform xform;
    GetMatWorld(xform);
    const SVec4 &p = xform.row[3], &f = xform.row[0];
    return {p.x + m_distPivot * f.x, p.y + m_distPivot * f.y, p.z + m_distPivot * f.z, 1.0f};
}

bool CCmMouse::HandleInputEvent(const SInputEvent &event)
{
    const int32_t state = DragStateOfCode(event.m_grf);
    switch (event.m_inevk) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
    case 9:
        if (state < CMDRAG_None)
            return false;
        SetDragState(state, event);
        return true;
    case 2:
    case 5:
    case 8:
        if (state >= CMDRAG_Orbit)
            SetDragState(state, event);
        else if (m_dragState != CMDRAG_None)
            SetDragState(CMDRAG_None, event);
        return true;
    case 12:
        if (m_dragState != CMDRAG_None)
            SetDragState(CMDRAG_None, event);
        return true;
    case 10:
        if (m_dragState == CMDRAG_Fly)
            m_speedFly = std::clamp(m_speedFly + event.m_wheel * FlyWheelGain(m_speedFly), kflFlySpeedMin,
                                    kflFlySpeedMax);
        else
            m_awheel.push_back(event.m_wheel);
        return true;
    case 15:
        if (m_dragState == CMDRAG_Orbit || m_dragState == CMDRAG_Pan || m_dragState == CMDRAG_Dolly ||
            m_dragState == CMDRAG_Light) {
            m_sink.m_mode = 2;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CCmMouse::SetDragState(int32_t state, const SInputEvent &event)
{
    if (state == m_dragState)
        return;
    if (m_dragState == CMDRAG_None)
        g_inputq.SetFocusSink(&m_sink);
    m_dragState = state;
    m_tickDragStart = g_frameclock.m_aclk[CLOCKK_Unslowed].m_tick;
    if (state == CMDRAG_None) {
        g_inputq.ReleaseFocus(&m_sink);
        return;
    }
    if (m_pview) {
        SVec4 ang;
        SXform::EulerFromXform(ang, m_pview->m_xformWorld);
        SXform::FromEuler(m_xformDragStart, ang);
        m_xformDragStart.row[3] = m_pview->m_xformWorld.row[3];
        SetWorldMatrix(m_xformDragStart);
    }
    m_xDragStart = event.m_x;
    m_yDragStart = event.m_y;
    m_distPivotStart = m_distPivot;
    if (state == CMDRAG_Fly) {
        m_speedFly = kflPivotReset;
        m_distPivot = kflPivotReset;
    }
}

void CCmMouse::Apply()
{
    Step(g_inputq.PointerX(), g_inputq.PointerY(), float(g_inputq.DxScreen()), float(g_inputq.DyScreen()),
         g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt);
}

void CCmMouse::Step(float x, float y, float dx, float dy, float dt)
{
    SXform xform;
    GetMatWorld(xform);
    for (float w : m_awheel) {
        if (std::fabs(m_distPivot) < kflPivotMin)
            m_distPivot = kflPivotReset;
        const float d = m_distPivot;
        const SVec4 &f = xform.row[0];
        const SVec4 p = xform.row[3];
        const SVec4 pivot = {p.x + d * f.x, p.y + d * f.y, p.z + d * f.z, 1.0f};
        const float k = kflWheelStep * d * w;
        xform.row[3] = {p.x + k * f.x, p.y + k * f.y, p.z + k * f.z, 1.0f};
        m_distPivot =
            std::hypot(pivot.x - xform.row[3].x, pivot.y - xform.row[3].y, pivot.z - xform.row[3].z);
    }
    m_awheel.clear();
    SetWorldMatrix(xform);
    if (g_inputq.FIsFocusSink(&m_sink) && dx > 0.0f && dy > 0.0f) {
        const SXform &x0 = m_xformDragStart;
        SVec4 ang0;
        SXform::EulerFromXform(ang0, x0);
        const SVec4 &f0 = x0.row[0], &p0 = x0.row[3];
        const float d = m_distPivotStart;
        const SVec4 pivot = {p0.x + d * f0.x, p0.y + d * f0.y, p0.z + d * f0.z, 1.0f};
        switch (m_dragState) {
        case CMDRAG_Orbit: {
            const float yaw = ang0.z - (x - m_xDragStart) * kflOrbitPerPixel;
            const float pitch = std::clamp(ang0.y - (y - m_yDragStart) * kflOrbitPerPixel, -kflOrbitPitchMax,
                                           kflOrbitPitchMax);
            SXform xformRot;
            SXform::FromEuler(xformRot, {0.0f, pitch, yaw, 0.0f});
            const SVec4 &f = xformRot.row[0];
            xformRot.row[3] = {pivot.x - d * f.x, pivot.y - d * f.y, pivot.z - d * f.z, 1.0f};
            xform = xformRot;
            break;
        }
        case CMDRAG_Pan:
            if (m_pview) {
                // Rays through the start and current pointer meet the plane through the pivot.
                auto hit = [&](float px, float py) {
                    const SVec4 s = {2.0f * px / dx - 1.0f, 1.0f - 2.0f * py / dy, m_pview->m_distNear, 1.0f};
                    const SVec4 w = m_pview->ScreenToWorld(s);
                    const SVec4 dir = {w.x - p0.x, w.y - p0.y, w.z - p0.z, 0.0f};
                    const float t = d / std::max(Dot3(dir, f0), 1e-6f);
                    return SVec4{p0.x + dir.x * t, p0.y + dir.y * t, p0.z + dir.z * t, 1.0f};
                };
                const SVec4 a = hit(m_xDragStart, m_yDragStart), b = hit(x, y);
                xform = x0;
                xform.row[3] = {p0.x - (b.x - a.x), p0.y - (b.y - a.y), p0.z - (b.z - a.z), 1.0f};
            }
            break;
        case CMDRAG_Dolly: {
            const float ddx = x - m_xDragStart, ddy = y - m_yDragStart;
            const float diag = std::sqrt(dx * dx + dy * dy);
            const float along = (ddx * dx - ddy * dy) / diag;
            const float k = 1.0f + 9.0f * std::fabs(along) / diag;
            const float dNew = std::max(along >= 0.0f ? d * k : d / k, 0.0f);
            xform = x0;
            xform.row[3] = {pivot.x - dNew * f0.x, pivot.y - dNew * f0.y, pivot.z - dNew * f0.z, 1.0f};
            m_distPivot = dNew;
            break;
        }
        case CMDRAG_Fly: {
            const float e = 1.0f - 2.0f * y / dy, dd = 2.0f * x / dx - 1.0f;
            SVec4 ang;
            SXform::EulerFromXform(ang, xform);
            const float sE = e < 0.0f ? -1.0f : 1.0f, sD = dd < 0.0f ? -1.0f : 1.0f;
            ang.y = std::clamp(ang.y + sE * ThreePoint(std::fabs(e), 0.25f, 1.0f) * 1.3f * dt,
                               -kflFlyPitchMax, kflFlyPitchMax);
            ang.z = WrapAngle(ang.z + 2.0f * sD * ThreePoint(std::fabs(dd), -0.25f, -1.0f) * dt);
            auto speedCurve = [](float v) { return std::clamp((0.9f - v) / 0.4f, 0.0f, 1.0f); };
            const float move =
                std::min(speedCurve(std::fabs(dd)), speedCurve(std::fabs(e))) * m_speedFly * dt;
            const SVec4 p = xform.row[3];
            SXform::FromEuler(xform, {0.0f, ang.y, ang.z, 0.0f});
            const SVec4 &f = xform.row[0];
            xform.row[3] = {p.x + move * f.x, p.y + move * f.y, p.z + move * f.z, 1.0f};
            break;
        }
        default:
            break;
        }
        SetWorldMatrix(xform);
    }
    if (FIsActiveMode())
        m_pview->SetWorldMatrix(xform);
}
