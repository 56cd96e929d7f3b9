#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A signalled/unsignalled flag that threads wait on: the platform layer's event object.
// An auto-reset event releases one waiter and clears itself; a manual-reset event stays set until
// Reset. An event whose setter has gone for good is abandoned: once a pending signal has been
// taken, every wait fails at once instead of blocking forever. Any thread may call any
// operation; the event's own mutex guards its state.
namespace qv {

constexpr int64_t kmsWaitForever = -1;

class QvEvent
{
public:
    explicit QvEvent(bool fManualReset, bool fInitiallySet = false)
        : m_fManualReset(fManualReset), m_fSet(fInitiallySet)
    {
    }
    QvEvent(const QvEvent &) = delete;
    QvEvent &operator=(const QvEvent &) = delete;

    void Set();
    void Reset();
    // True when the event was (or became) set within ms milliseconds; kmsWaitForever waits
    // without a time-out. An auto-reset event is cleared by the wait that takes it. False at once
    // when the event is abandoned and not set.
    bool Wait(int64_t ms = kmsWaitForever);
    // Takes the event when it is set, without waiting.
    bool FTry() { return Wait(0); }

    // The setter will never set it again; wakes every waiter.
    void Abandon();
    bool FIsAbandoned();
    // True once the event is abandoned, waiting at most ms milliseconds for that.
    bool WaitAbandoned(int64_t ms);

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    const bool m_fManualReset;
    bool m_fSet;               // guarded by m_lock
    bool m_fAbandoned = false; // guarded by m_lock
};

} // namespace qv
