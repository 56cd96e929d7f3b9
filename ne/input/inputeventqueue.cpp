#include "ne/input/inputeventqueue.h"

#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/core/frameclock.h"
#include "ne/core/servicelinks.h"
#include "ne/input/usermgr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

CInputEventQueue g_inputq;

namespace {

constexpr float kdtDoubleClick = 0.25f; // seconds between presses that make a double click
constexpr float kdtKeyRepeat = 0.05f;   // seconds
constexpr float kdtKeyNoRepeat = 0.75f; // seconds
constexpr float kdPointerNearlyEqual = 1e-4f;
constexpr char kszDebugLayer[] = "Debug";

constexpr int kKeyFirstLetter = 15;
constexpr int kKeyLastLetter = 40;
constexpr int kKeyPadFive = 82;

struct SButton
{
    uint32_t grf;
    int32_t inevkDown;
    int32_t inevkUp;
    int32_t inevkDouble;
};

// In the order their edges are queued.
constexpr SButton kaButton[3] = {
    {kgrfInputLeft, INEVK_LeftDown, INEVK_LeftUp, INEVK_LeftDouble},
    {kgrfInputMiddle, INEVK_MiddleDown, INEVK_MiddleUp, INEVK_MiddleDouble},
    {kgrfInputRight, INEVK_RightDown, INEVK_RightUp, INEVK_RightDouble},
};

// Without Num Lock (or with Shift) the numeric pad is the navigation block; pad 5 means nothing.
int32_t NavigationKeyOfPadKey(int32_t key)
{
    switch (key) {
    case 77:
        return 5; // Insert
    case 78:
        return 8; // End
    case 79:
        return 13; // Down
    case 80:
        return 10; // Page Down
    case 81:
        return 12; // Left
    case kKeyPadFive:
        return -1;
    case 83:
        return 11; // Right
    case 84:
        return 7; // Home
    case 85:
        return 14; // Up
    case 86:
        return 9; // Page Up
    case 91:
        return 6; // Delete
    default:
        return key;
    }
}

// Characters of each key index: plain, with Shift, with Ctrl; 0 for none.
using CharRow = std::array<uint16_t, 3>;

constexpr std::array<CharRow, kcInputKey> MakeCharTable()
{
    std::array<CharRow, kcInputKey> a{};
    a[0] = {27, 27, 27};
    a[1] = {13, 13, 106};
    a[2] = {9, 9, 0};
    a[3] = {32, 32, 32};
    a[4] = {8, 8, 127};
    for (int i = 0; i < 26; ++i)
        a[15 + i] = {uint16_t('a' + i), uint16_t('A' + i), uint16_t('a' + i)};
    constexpr char kszDigitShift[] = ")!@#$%^&*(";
    for (int i = 0; i < 10; ++i) {
        a[41 + i] = {uint16_t('0' + i), uint16_t(kszDigitShift[i]), 0};
        a[77 + i] = {uint16_t('0' + i), 0, 0};
    }
    constexpr char kszPunct[] = ";=,-./`";
    constexpr char kszPunctShift[] = ":+<_>?~";
    for (int i = 0; i < 7; ++i)
        a[51 + i] = {uint16_t(kszPunct[i]), uint16_t(kszPunctShift[i]), 0};
    a[58] = {'[', '{', 27};
    a[59] = {'\\', '|', 28};
    a[60] = {']', '}', 29};
    a[61] = {'\'', '"', 0};
    a[87] = {'*', '*', 0};
    a[88] = {'+', '+', 0};
    a[89] = {13, 13, 106};
    a[90] = {'-', '-', 0};
    a[91] = {'.', 0, 0};
    a[92] = {'/', '/', 0};
    return a;
}

constexpr std::array<CharRow, kcInputKey> kaCharOfKey = MakeCharTable();

uint16_t CharOfKeyDown(const SInputEvent &event)
{
    if (event.m_ch)
        return event.m_ch;
    if (event.m_key < 0 || event.m_key >= kcInputKey)
        return 0;
    const CharRow &row = kaCharOfKey[event.m_key];
    if (event.m_grf & kgrfInputCtrl)
        return row[2];
    return event.m_grf & kgrfInputShift ? row[1] : row[0];
}

bool FSetsActive(int32_t inevk)
{
    switch (inevk) {
    case INEVK_Move:
    case INEVK_LeftDown:
    case INEVK_RightDown:
    case INEVK_MiddleDown:
    case INEVK_Wheel:
    case INEVK_KeyDown:
        return true;
    default:
        return false;
    }
}

int32_t TickNow()
{
    return g_frameclock.m_clkReal.m_tick;
}

// now + dt seconds in ticks, rounded, kept inside 32 bits.
int32_t TickAfter(int32_t tickNow, float dt)
{
    const int64_t tick = int64_t(tickNow) + int64_t(dt * TICKS_PER_SECOND + 0.5f);
    return int32_t(
        std::clamp<int64_t>(tick, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

template <class T> T ReadLocked(CStaticLock *plock, const T &field)
{
    CStaticLockScope lock(plock);
    return field;
}

} // namespace

CInputSink::~CInputSink()
{
    g_inputq.DetachSink(this);
}

CInputEventQueue::CInputEventQueue()
    : m_apsink{}, m_psinkFocus(nullptr), m_grf(0), m_x(0.0f), m_y(0.0f), m_xReported(0.0f),
      m_yReported(0.0f), m_arFill{}, m_nFill(0), m_dxScreen(0), m_dyScreen(0), m_iStart(0), m_cPending(0),
      m_cDropped(0), m_cDroppedLogged(0), m_pevents(m_aevent)
{
    std::fill(std::begin(m_atickKey), std::end(m_atickKey), TICK_NEVER);
    std::fill(std::begin(m_atickButton), std::end(m_atickButton), TICK_NEVER);
}

void CInputEventQueue::Init()
{
    float x;
    float y;
    {
        CStaticLockScope lock(&m_lock);
        x = float(m_dxScreen) * 0.5f;
        y = float(m_dyScreen) * 0.5f;
    }
    SetPointer(x, y, 0.0f, 0, true);
}

SInputEvent CInputEventQueue::EventNow(int32_t kind, uint32_t grf) const
{
    SInputEvent event;
    event.m_inevk = kind;
    event.m_grf = grf;
    event.m_x = m_x;
    event.m_y = m_y;
    event.m_nUnused = -1;
    std::copy(std::begin(m_arFill), std::end(m_arFill), event.m_arFill);
    event.m_wheel = 0.0f;
    event.m_nFill = m_nFill;
    event.m_key = -1;
    event.m_ch = 0;
    return event;
}

// Under the lock. A full ring drops the new event rather than overwrite pending ones, and counts
// it.
void CInputEventQueue::Queue(const SInputEvent &event)
{
    if (m_cPending >= kcInputEvent) {
        ++m_cDropped;
        return;
    }
    m_pevents[(m_iStart + m_cPending) % kcInputEvent] = event;
    ++m_cPending;
}

// Under the lock, after the state word took the new button bits.
void CInputEventQueue::QueueButtonEvent(int iButton)
{
    const SButton &button = kaButton[iButton];
    const int32_t tickNow = TickNow();
    int32_t *ptickPress = &m_atickButton[iButton];
    int32_t inevk = button.inevkUp;
    if (m_grf & button.grf) {
        const float dt = float(int64_t(tickNow) - int64_t(*ptickPress)) / float(TICKS_PER_SECOND);
        if (dt <= kdtDoubleClick) {
            inevk = button.inevkDouble;
            *ptickPress = TICK_NEVER; // a third quick click is a plain press again
        } else {
            inevk = button.inevkDown;
            *ptickPress = tickNow;
        }
    }
    Queue(EventNow(inevk, m_grf));
}

void CInputEventQueue::SetPointer(float x, float y, float wheel, uint32_t buttons, bool fReportMove)
{
    CStaticLockScope lock(&m_lock);
    x = std::clamp(x, 0.0f, float(m_dxScreen));
    y = std::clamp(y, 0.0f, float(m_dyScreen));
    const uint32_t grfChanged = (m_grf ^ buttons) & kgrfInputButtons;
    m_grf = (m_grf & ~kgrfInputButtons) | (buttons & kgrfInputButtons);
    m_x = x;
    m_y = y;
    m_arFill[0] = 1.0f;
    m_arFill[1] = 0.0f;
    m_arFill[2] = 0.0f;
    m_nFill = 0;
    for (int iButton = 0; iButton < 3; ++iButton) {
        if (grfChanged & kaButton[iButton].grf)
            QueueButtonEvent(iButton);
    }
    if (fReportMove && (std::fabs(x - m_xReported) >= kdPointerNearlyEqual ||
                        std::fabs(y - m_yReported) >= kdPointerNearlyEqual)) {
        m_xReported = x;
        m_yReported = y;
        Queue(EventNow(INEVK_Move, m_grf));
    }
    if (wheel != 0.0f) {
        SInputEvent event = EventNow(INEVK_Wheel, m_grf);
        event.m_wheel = wheel;
        Queue(event);
    }
}

void CInputEventQueue::PushKeyEvent(int32_t key, bool fDown, bool fAllowRepeat, bool fCapsLock, bool fNumLock,
                                    uint32_t grfModifiers, uint16_t ch)
{
    CStaticLockScope lock(&m_lock);
    if (key >= kKeyFirstLetter && key <= kKeyLastLetter && fCapsLock)
        grfModifiers ^= kgrfInputShift;
    m_grf = (m_grf & ~kgrfInputModifiers) | (grfModifiers & kgrfInputModifiers);
    if (!fNumLock || (grfModifiers & kgrfInputShift))
        key = NavigationKeyOfPadKey(key);
    if (key < 0 || key >= kcInputKey)
        return;
    int32_t *ptick = &m_atickKey[key];
    if (fDown) {
        if (*ptick != TICK_NEVER && !fAllowRepeat)
            return;
        *ptick = TickAfter(TickNow(), fAllowRepeat ? kdtKeyRepeat : kdtKeyNoRepeat);
        SInputEvent event = EventNow(INEVK_KeyDown, m_grf | (fAllowRepeat ? kgrfInputRepeat : 0));
        event.m_key = key;
        event.m_ch = ch;
        Queue(event);
    } else {
        if (*ptick == TICK_NEVER)
            return;
        *ptick = TICK_NEVER;
        SInputEvent event = EventNow(INEVK_KeyUp, m_grf);
        event.m_key = key;
        Queue(event);
    }
}

void CInputEventQueue::ResizeScreen(CGraphicsSettings *, const qv::SQvGraphicsConfig &config, bool fForced)
{
    const uint32_t dx = config.Fullscreen ? config.FullscreenWidth : config.WindowWidth;
    const uint32_t dy = config.Fullscreen ? config.FullscreenHeight : config.WindowHeight;
    CStaticLockScope lock(&m_lock);
    if (fForced || dx != m_dxScreen || dy != m_dyScreen) {
        m_dxScreen = dx;
        m_dyScreen = dy;
    }
}

uint32_t CInputEventQueue::ButtonFlags()
{
    return ReadLocked(&m_lock, m_grf);
}

float CInputEventQueue::PointerX()
{
    return ReadLocked(&m_lock, m_x);
}

float CInputEventQueue::PointerY()
{
    return ReadLocked(&m_lock, m_y);
}

uint32_t CInputEventQueue::CDropped()
{
    CStaticLockScope lock(&m_lock);
    return m_cDropped;
}

void CInputEventQueue::ReportDropped()
{
    uint32_t cNew;
    {
        CStaticLockScope lock(&m_lock);
        cNew = m_cDropped - m_cDroppedLogged;
        m_cDroppedLogged = m_cDropped;
    }
    if (cNew)
        CoreLog("input", "The input event queue was full: %u events dropped", cNew);
}

uint32_t CInputEventQueue::DxScreen()
{
    return ReadLocked(&m_lock, m_dxScreen);
}

uint32_t CInputEventQueue::DyScreen()
{
    return ReadLocked(&m_lock, m_dyScreen);
}

// Focus delivery takes pointer and focus events while slot 0 is empty; otherwise the first
// sink in slot order that wants the kind and consumes it ends the delivery.
bool CInputEventQueue::FDeliver(const SInputEvent &event)
{
    if (m_psinkFocus && event.m_inevk < INEVK_KeyDown && !m_apsink[0]) {
        m_psinkFocus->HandleEvent(&event);
        return false;
    }
    for (CInputSink *psink : m_apsink) {
        if (psink && (psink->m_grfMask & (1u << event.m_inevk)) && psink->HandleEvent(&event))
            return true;
    }
    return false;
}

void CInputEventQueue::Drain()
{
    ReportDropped();
    if (qv::IQvGameState *pstate = qv::GetGameState()) {
        if (pstate->FIsLayerActive(kszDebugLayer))
            pstate->PopLayer(kszDebugLayer);
    }
    if (g_fKeyboardActive) {
        // Keyboard and mouse drive the main player directly; the sinks see nothing this frame.
        CStaticLockScope lock(&m_lock);
        m_iStart = (m_iStart + m_cPending) % kcInputEvent;
        m_cPending = 0;
        return;
    }
    for (;;) {
        SInputEvent event;
        {
            CStaticLockScope lock(&m_lock);
            if (m_cPending == 0)
                break;
            event = m_pevents[m_iStart];
            m_iStart = (m_iStart + 1) % kcInputEvent;
            --m_cPending;
        }
        if (FSetsActive(event.m_inevk))
            g_usermgr.SetIdleState(kIdleActive);
        const bool fConsumed = FDeliver(event);
        if (event.m_inevk == INEVK_KeyDown && !fConsumed) {
            if (const uint16_t ch = CharOfKeyDown(event)) {
                SInputEvent eventChar = event;
                eventChar.m_inevk = INEVK_Char;
                eventChar.m_ch = ch;
                CStaticLockScope lock(&m_lock);
                Queue(eventChar);
            }
        }
    }
    SInputEvent eventFrame;
    {
        CStaticLockScope lock(&m_lock);
        eventFrame = EventNow(INEVK_FrameState, 0);
    }
    FDeliver(eventFrame);
}

void CInputEventQueue::AttachSink(CInputSink *psink)
{
    if (psink->m_fAttached || psink->m_iSlot < 0 || psink->m_iSlot >= kcInputSink)
        return;
    m_apsink[psink->m_iSlot] = psink;
    psink->m_fAttached = true;
}

void CInputEventQueue::DetachSink(CInputSink *psink)
{
    if (!psink->m_fAttached)
        return;
    ReleaseFocus(psink);
    if (psink->m_iSlot >= 0 && psink->m_iSlot < kcInputSink && m_apsink[psink->m_iSlot] == psink)
        m_apsink[psink->m_iSlot] = nullptr;
    psink->m_fAttached = false;
}

void CInputEventQueue::SetFocusSink(CInputSink *psink)
{
    if (m_psinkFocus && m_psinkFocus != psink)
        ReleaseFocus(m_psinkFocus);
    m_psinkFocus = psink;
}

void CInputEventQueue::ReleaseFocus(CInputSink *psink)
{
    if (!psink || m_psinkFocus != psink)
        return;
    m_psinkFocus = nullptr;
    SInputEvent event;
    {
        CStaticLockScope lock(&m_lock);
        event = EventNow(INEVK_FocusLost, m_grf);
    }
    psink->HandleEvent(&event);
}

bool CInputEventQueue::FIsFocusSink(const CInputSink *psink) const
{
    return m_psinkFocus && m_psinkFocus == psink;
}
