#pragma once

#include "extern/qvapp/Src/qvevent.h"
#include "ne/core/platform_thread.h"

#include <atomic>
#include <cstdint>
#include <string>

// The memory report: a thread of the lowest priority that the main thread wakes once a minute
// to log the process's memory use and the frame rate on channel "Render". The frame counter is
// the only value both threads change, always atomically; the rest belongs to the main thread.
namespace d3d12 {
class CAdapter;
} // namespace d3d12

namespace qv {

class IQvGameCallbacks;

constexpr uint64_t kmsMemoryReportPeriod = 60000;

// One report's figures, in bytes.
struct SQvMemoryFigures
{
    uint64_t cbWorkingSet = 0;
    uint64_t cbPageFile = 0;
    uint64_t cbVideoBudget = 0;
    uint64_t cbVideoUsage = 0;
    uint64_t cbSystemBudget = 0;
    uint64_t cbSystemUsage = 0;
    // The first GPU heap of the kind that holds ray-tracing structures, when there is one.
    bool fBvhHeap = false;
    uint64_t cbBvhHeap = 0;
    uint64_t cbBvhSize = 0;
    uint64_t cbDemoted = 0;
};

class QvMemoryReport
{
public:
    // Starts the thread; the first report comes one period after msNow.
    explicit QvMemoryReport(uint64_t msNow);
    // Stops the thread and waits for it.
    ~QvMemoryReport();
    QvMemoryReport(const QvMemoryReport &) = delete;
    QvMemoryReport &operator=(const QvMemoryReport &) = delete;

    // Once per frame: counts the frame and wakes the thread when a period has passed since the
    // last wake. True when it woke the thread.
    bool NoteFrame(uint64_t msNow);
    // Read by the thread; set by the main thread during start-up.
    void SetEngine(IQvGameCallbacks *pengine) { m_pengine = pengine; }
    // The GPU the report asks about (adapters live for the process).
    void SetAdapter(const d3d12::CAdapter *padapter) { m_padapter = padapter; }
    uint32_t FrameCount() const { return m_cFrame; }

    // The report line.
    static std::string FormatReport(const SQvMemoryFigures &figures, const char *pszEngineSummary,
                                    uint32_t cFrame);
    // The figures as they stand now.
    static SQvMemoryFigures ReadFigures(const d3d12::CAdapter *padapter);

private:
    static int ThreadEntry(void *pv);
    void Run();

    QvEvent m_evWake{false};
    uint64_t m_msLastWake;              // main thread
    ksd::Platform::Thread m_thread;     // main thread
    std::atomic<uint32_t> m_cFrame{0};  // both threads, atomically
    std::atomic<bool> m_fRunning{true}; // cleared by the main thread to end the thread
    std::atomic<IQvGameCallbacks *> m_pengine{nullptr};
    std::atomic<const d3d12::CAdapter *> m_padapter{nullptr};
};

} // namespace qv
