#include "extern/qvapp/Src/qvmemreport.h"

#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/d3d12/d3d12.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace qv {
namespace {

constexpr int kcchReport = 4096;
constexpr int kcchEngineSummary = 1024;
constexpr int kcBitsMiB = 20;
constexpr double kFramesToFps = 1.0 / 60.0; // a report covers one period of sixty seconds
constexpr int32_t kPriorityLowest = -2;

long long MiB(uint64_t cb)
{
    return (long long)(cb >> kcBitsMiB);
}

// A "Vm…: <n> kB" line of the process's status, in bytes; 0 when missing.
uint64_t CbProcessStatus(const char *pszField)
{
    FILE *pfile = std::fopen("/proc/self/status", "r");
    if (!pfile)
        return 0;
    char szLine[256];
    uint64_t cb = 0;
    const size_t cchField = std::strlen(pszField);
    while (std::fgets(szLine, sizeof(szLine), pfile)) {
        unsigned long long ckb = 0;
        if (std::strncmp(szLine, pszField, cchField) == 0 && szLine[cchField] == ':' &&
            std::sscanf(szLine + cchField + 1, "%llu", &ckb) == 1) {
            cb = uint64_t(ckb) << 10;
            break;
        }
    }
    std::fclose(pfile);
    return cb;
}

} // namespace

QvMemoryReport::QvMemoryReport(uint64_t msNow) : m_msLastWake(msNow)
{
    m_thread.Configure(0, 0, kPriorityLowest, 0, "QvMemoryReport");
    m_thread.Start(&QvMemoryReport::ThreadEntry, this);
}

QvMemoryReport::~QvMemoryReport()
{
    m_fRunning = false;
    m_evWake.Set();
    m_thread.Join();
}

bool QvMemoryReport::NoteFrame(uint64_t msNow)
{
    ++m_cFrame;
    if (msNow < m_msLastWake + kmsMemoryReportPeriod)
        return false;
    m_msLastWake = msNow;
    m_evWake.Set();
    return true;
}

int QvMemoryReport::ThreadEntry(void *pv)
{
    static_cast<QvMemoryReport *>(pv)->Run();
    return 0;
}

void QvMemoryReport::Run()
{
    for (;;) {
        m_evWake.Wait();
        if (!m_fRunning)
            return;
        const SQvMemoryFigures figures = ReadFigures(m_padapter.load());
        const uint32_t cFrame = m_cFrame.exchange(0);
        char szEngine[kcchEngineSummary] = {};
        if (IQvGameCallbacks *pengine = m_pengine.load())
            pengine->FillMemorySummary(szEngine, sizeof(szEngine));
        szEngine[kcchEngineSummary - 1] = '\0';
        const std::string report = FormatReport(figures, szEngine, cFrame);
        LogChannel("Render", "%s", report.c_str());
    }
}

std::string QvMemoryReport::FormatReport(const SQvMemoryFigures &f, const char *pszEngineSummary,
                                         uint32_t cFrame)
{
    char sz[kcchReport];
    int cch = std::snprintf(sz, sizeof(sz),
                            "Working set: %lldMB Page file: %lldMB Video Budget: %lldMB Video Usage: %lldMB "
                            "Sys Budget: %lldMB Sys Usage: %lldMB",
                            MiB(f.cbWorkingSet), MiB(f.cbPageFile), MiB(f.cbVideoBudget), MiB(f.cbVideoUsage),
                            MiB(f.cbSystemBudget), MiB(f.cbSystemUsage));
    std::string text(sz, size_t(cch > 0 ? cch : 0));
    text += pszEngineSummary ? pszEngineSummary : "";
    if (f.fBvhHeap) {
        cch = std::snprintf(sz, sizeof(sz), " BVH heaps: %lldMB BVH size: %lldMB", MiB(f.cbBvhHeap),
                            MiB(f.cbBvhSize));
        text.append(sz, size_t(cch > 0 ? cch : 0));
    }
    cch = std::snprintf(sz, sizeof(sz), " Demoted: %lldMB fps: %f", MiB(f.cbDemoted),
                        double(cFrame) * kFramesToFps);
    text.append(sz, size_t(cch > 0 ? cch : 0));
    if (text.size() >= size_t(kcchReport))
        text.resize(kcchReport - 1);
    return text;
}

SQvMemoryFigures QvMemoryReport::ReadFigures(const d3d12::CAdapter *padapter)
{
    SQvMemoryFigures figures;
    figures.cbWorkingSet = CbProcessStatus("VmRSS");
    figures.cbPageFile = CbProcessStatus("VmData");
    // The GPU memory manager's own statistics join once it exists; until then the adapter's.
    if (padapter) {
        d3d12::SVideoMemoryInfo info{};
        if (padapter->QueryVideoMemoryInfo(0, 0, &info) == d3d12::kOk) {
            figures.cbVideoBudget = info.budget;
            figures.cbVideoUsage = info.currentUsage;
        }
        if (padapter->QueryVideoMemoryInfo(0, 1, &info) == d3d12::kOk) {
            figures.cbSystemBudget = info.budget;
            figures.cbSystemUsage = info.currentUsage;
        }
    }
    return figures;
}

} // namespace qv
