#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicewaitable.h"

#include <cstdint>

constexpr int32_t kcidEvent = 617;

// The clocks an event's waiting threads resume on.
enum : int32_t
{
    kclockkEventGame = 0,
    kclockkEventCamera = 1,
    kclockkEventRealTime = 2,
    kclockkEventGameNoPhotoModeOverride = 3,
};

// A waitable flag for scripts: threads wait on it until it is signalled, then resume on the
// chosen clock with the signal's id. Counted; main thread.
class CEvent final : public CBasic, public CSpliceWaitable
{
public:
    QM_CLASS_IDENTITY(kcidEvent)

    // A thread that starts to wait on a signalled event does not suspend.
    bool FPoll() override { return m_fSignaled; }

    // Stores the id; unless already signalled, hands it to the waiting threads and resumes
    // them (an auto-reset event is clear again at once).
    void Signal(uint64_t oidSignal);
    // Clears the flag and the id; the stored result and the waiters stay.
    void Reset();
    // Ignores a kind outside 0..3.
    void SetClockKind(int32_t clockk);

    uint64_t m_oidSignal = ~uint64_t(0);
    int32_t m_clockk = kclockkEventGame;
    bool m_fSignaled = false;
    bool m_fAutoReset = false;
    bool m_fResumeImmediate = false;
};
