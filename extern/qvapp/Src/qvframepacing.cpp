#include "extern/qvapp/Src/qvframepacing.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/standin/d3d12/d3d12.h"

#include <chrono>

namespace qv {

bool QvFramePacingQueue::Start(d3d12::CFence *pfence)
{
    if (FStarted() || !pfence)
        return false;
    m_pFence = pfence;
    m_fStop = false;
    m_thread = std::thread([this] {
        for (;;) {
            SEntry entry;
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_cvWake.wait(guard, [this] { return m_cWake > 0 || m_fStop; });
                if (m_fStop)
                    return;
                --m_cWake;
                if (m_queue.empty()) {
                    LogChannel("DXGI", "FramePacingThread wait failed.");
                    return;
                }
                entry = m_queue.front();
                m_queue.pop_front();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(entry.msDelay));
            m_pFence->Signal(entry.value);
        }
    });
    return true;
}

void QvFramePacingQueue::Append(uint64_t value, uint32_t usDelay)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back({value, usDelay / 1000});
        ++m_cWake;
    }
    m_cvWake.notify_one();
}

void QvFramePacingQueue::Shutdown()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fStop = true;
    }
    m_cvWake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_pFence)
        m_pFence->Release();
    m_pFence = nullptr;
    std::deque<SEntry>().swap(m_queue);
    m_cWake = 0;
}

} // namespace qv
