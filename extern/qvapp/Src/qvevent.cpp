#include "extern/qvapp/Src/qvevent.h"

#include <chrono>

namespace qv {

void QvEvent::Set()
{
    // Notified under the lock: a waiter that returns may destroy the event at once, so
    // the setter must be done with it before the waiter can take the lock.
    std::lock_guard<std::mutex> guard(m_lock);
    m_fSet = true;
    if (m_fManualReset)
        m_cv.notify_all();
    else
        m_cv.notify_one();
}

void QvEvent::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fSet = false;
}

bool QvEvent::Wait(int64_t ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const auto fDone = [this] { return m_fSet || m_fAbandoned; };
    if (ms < 0)
        m_cv.wait(guard, fDone);
    else if (!m_cv.wait_for(guard, std::chrono::milliseconds(ms), fDone))
        return false;
    if (!m_fSet)
        return false; // abandoned
    if (!m_fManualReset)
        m_fSet = false;
    return true;
}

void QvEvent::Abandon()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fAbandoned = true;
    }
    m_cv.notify_all();
}

bool QvEvent::FIsAbandoned()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fAbandoned;
}

bool QvEvent::WaitAbandoned(int64_t ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_cv.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_fAbandoned; });
}

} // namespace qv
