#pragma once

#include "ne/core/staticlock.h"

#include <cstdint>

class CGraphicsSettings;
namespace qv {
struct SQvGraphicsConfig;
}

// The engine's queue of keyboard and mouse events: the platform input thread queues key,
// pointer-button, wheel and pointer-move events through the engine's input callbacks; the main
// thread drains them once a frame into the registered event sinks.

// Event kinds.
enum inevk : int32_t
{
    INEVK_Move = 0,
    INEVK_LeftDown = 1,
    INEVK_LeftUp = 2,
    INEVK_LeftDouble = 3,
    INEVK_RightDown = 4,
    INEVK_RightUp = 5,
    INEVK_RightDouble = 6,
    INEVK_MiddleDown = 7,
    INEVK_MiddleUp = 8,
    INEVK_MiddleDouble = 9,
    INEVK_Wheel = 10,
    INEVK_FocusLost = 12,
    INEVK_FrameState = 15,
    INEVK_KeyDown = 16,
    INEVK_KeyUp = 17,
    INEVK_Char = 18,
};

// Bits of the queue's state word, copied into every queued event.
constexpr uint32_t kgrfInputCtrl = 0x1;
constexpr uint32_t kgrfInputShift = 0x2;
constexpr uint32_t kgrfInputAlt = 0x4;
constexpr uint32_t kgrfInputModifiers = 0xF; // what a key event takes over
constexpr uint32_t kgrfInputLeft = 0x10;     // platform button code 301
constexpr uint32_t kgrfInputMiddle = 0x20;   // platform button code 300
constexpr uint32_t kgrfInputRight = 0x40;    // platform button code 302
constexpr uint32_t kgrfInputButtons = kgrfInputLeft | kgrfInputMiddle | kgrfInputRight;
constexpr uint32_t kgrfInputRepeat = 0x80; // key-down events only: queued with repeats allowed

constexpr int kcInputKey = 94;     // key indexes 0..93
constexpr int kcInputSink = 18;    // sink slots 0..17
constexpr int kcInputEvent = 2048; // ring capacity

struct SInputEvent
{
    int32_t m_inevk;
    uint32_t m_grf; // the queue's state word when queued; 0 in the frame-state event
    float m_x;      // pointer position when queued
    float m_y;
    int32_t m_nUnused; // always -1
    float m_arFill[3]; // 1, 0, 0 once the pointer has been set
    float m_wheel;     // wheel events only
    int32_t m_nFill;   // always 0
    int32_t m_key;     // key index of key and character events, else -1
    uint16_t m_ch;     // character code of a character event (and of a key-down when given)
};

// A receiver of drained events. Main thread only.
class CInputSink
{
public:
    CInputSink(int32_t iSlot, uint32_t grfMask) : m_iSlot(iSlot), m_grfMask(grfMask) {}
    // Detaches from the global queue first.
    virtual ~CInputSink();
    // True when the sink consumed the event.
    virtual bool HandleEvent(const SInputEvent *pevent) = 0;

    int32_t m_iSlot;    // 0..17, fixed by the owner
    uint32_t m_grfMask; // bit n: the sink wants kind n
    bool m_fAttached = false;
};

// Producers (SetPointer, PushKeyEvent) and readers (ButtonFlags, PointerX, PointerY) may run on
// any thread; each takes m_lock only while copying an event in or out. The sink slots and the
// focus belong to the main thread and are not locked; Init and Drain run on the main thread.
// Only for static storage (or zeroed storage): the lock initialises itself on first use.
class CInputEventQueue
{
public:
    CInputEventQueue();
    CInputEventQueue(const CInputEventQueue &) = delete;
    CInputEventQueue &operator=(const CInputEventQueue &) = delete;

    // Start-up: centres the pointer and queues one move event.
    void Init();
    // Once a frame: hands every queued event to the sinks, then the frame-state event.
    void Drain();

    // Sets the pointer (clamped to the screen) and the pointer-button bits of buttons; queues
    // the button edges, a move when fReportMove and the position changed, and a wheel event.
    void SetPointer(float x, float y, float wheel, uint32_t buttons, bool fReportMove);
    // Queues a key event for key index key (0..93); other keys are dropped.
    void PushKeyEvent(int32_t key, bool fDown, bool fAllowRepeat, bool fCapsLock, bool fNumLock,
                      uint32_t grfModifiers, uint16_t ch);
    // Takes over the configuration's display size when it differs from the stored one or when
    // forced.
    void ResizeScreen(CGraphicsSettings *pquality, const qv::SQvGraphicsConfig &config, bool fForced);

    uint32_t ButtonFlags();
    float PointerX();
    float PointerY();
    // Events dropped while the ring was full, since start-up.
    uint32_t CDropped();
    uint32_t DxScreen(); // pixels
    uint32_t DyScreen();

    void AttachSink(CInputSink *psink);
    void DetachSink(CInputSink *psink);
    void SetFocusSink(CInputSink *psink);
    void ReleaseFocus(CInputSink *psink);
    bool FIsFocusSink(const CInputSink *psink) const;

private:
    SInputEvent EventNow(int32_t kind, uint32_t grf) const;
    void Queue(const SInputEvent &event);
    void QueueButtonEvent(int iButton);
    bool FDeliver(const SInputEvent &event);
    // Logs the events dropped since the last report, once a drain.
    void ReportDropped();

    // Main thread.
    CInputSink *m_apsink[kcInputSink];
    CInputSink *m_psinkFocus;

    CStaticLock m_lock; // guards every field below
    uint32_t m_grf;
    float m_x;
    float m_y;
    float m_xReported; // last position reported by a move event
    float m_yReported;
    float m_arFill[3];
    int32_t m_nFill;
    uint32_t m_dxScreen; // display size in pixels; positions are clamped to it
    uint32_t m_dyScreen;
    int32_t m_atickKey[kcInputKey]; // release-repeat stamp of a down key; TICK_NEVER while up
    int32_t m_atickButton[3];       // last press of left, middle, right; TICK_NEVER after a double
    int32_t m_iStart;
    int32_t m_cPending;
    uint32_t m_cDropped;       // events refused by a full ring
    uint32_t m_cDroppedLogged; // m_cDropped when the last drain reported
    SInputEvent *m_pevents;
    SInputEvent m_aevent[kcInputEvent];
};

// The one queue, constructed before main.
extern CInputEventQueue g_inputq;
