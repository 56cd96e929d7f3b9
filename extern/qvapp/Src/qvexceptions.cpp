#include "extern/qvapp/Src/qvexceptions.h"

#include "extern/qvapp/Src/qvexceptions_impl.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvminidump.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvtext.h"

#include <chrono>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace qv {
namespace {

constexpr char kszCrashThreadName[] = "QvCrashThread";

SQvSystemTime LocalTimeNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    SQvSystemTime time;
    time.wYear = uint16_t(local.tm_year + 1900);
    time.wMonth = uint16_t(local.tm_mon + 1);
    time.wDayOfWeek = uint16_t(local.tm_wday);
    time.wDay = uint16_t(local.tm_mday);
    time.wHour = uint16_t(local.tm_hour);
    time.wMinute = uint16_t(local.tm_min);
    time.wSecond = uint16_t(local.tm_sec);
    time.wMilliseconds = uint16_t(ts.tv_nsec / 1000000);
    return time;
}

} // namespace

std::string Utf8OfWide(const char16_t *pwsz)
{
    if (!pwsz)
        return {};
    return WideToMultiByte(pwsz, int(std::char_traits<char16_t>::length(pwsz)), kcpUtf8);
}

QvExceptionsImpl::QvExceptionsImpl()
{
    // Committed now: a crash report must not need fresh memory.
    m_crashData.Create(StructuredDataCarrier::kcbCrashData);
    m_crashThread.Configure(0, 0, 0, 0, kszCrashThreadName);
    m_crashThread.Start(&QvExceptionsImpl::CrashThreadMain, this);
}

QvExceptionsImpl::~QvExceptionsImpl()
{
    // The handlers go first, so that no fault is handed to a crash thread that has ended.
    if (m_fStarted)
        RemoveHandlers();
    m_wakeEvent.Set();
    m_crashThread.Join();
    m_crashData.Destroy();
}

void QvExceptionsImpl::Init(const SQvStartupConfig &config)
{
    if (m_fStarted)
        return;
    StartCrashClient(config);
    InstallHandlers();
    m_fStarted = true;
}

// Waits for one fault (or the service's end) and reports it on this thread's own stack.
int QvExceptionsImpl::CrashThreadMain(void *pv)
{
    QvExceptionsImpl *pthis = static_cast<QvExceptionsImpl *>(pv);
    pthis->m_wakeEvent.Wait(-1);
    if (const SQvExceptionPointers *pex = pthis->m_pPendingException.load())
        pthis->m_crashResult.store(pthis->HandleException(*pex));
    pthis->m_doneEvent.Set();
    return 0;
}

void QvExceptionsImpl::WriteCrashData()
{
    zqe::StructuredData::StructuredWindowsData writer(&m_crashData);
    // The game thread may be swapping in new metadata right now; without the map the report
    // still goes out.
    if (m_metadataLock.try_lock_for(std::chrono::milliseconds(kmsMetadataWait))) {
        for (const auto &entry : m_metadata)
            writer.AddEntry(entry.first.c_str(), entry.second.c_str());
        m_metadataLock.unlock();
    }
    writer.Finish();
}

uint32_t QvExceptionsImpl::HandleException(const SQvExceptionPointers &ex)
{
    // Never released: any other thread that faults waits here until the process is gone.
    m_crashLock.lock();
    if (m_fHandling)
        return m_crashResult.load();
    m_fHandling = true;
    m_fCrashInProgress.store(true);
    m_tidHandling.store(ksd::Platform::CurrentThreadId());

    IQvLog *plog = GetLog();
    if (plog)
        plog->LogMemoryStatistics(kszChannelCrash);
    std::string text;
    DescribeException(&text, ex);
    if (plog)
        plog->Log(kszChannelCrash, "Unhandled exception at address 0x%016" PRIx64 " (code: 0x%08x): \"%s\"",
                  ex.exceptionAddress, ex.code, text.c_str());

    WriteCrashData();
    SQvExceptionPointers report = ex;
    report.pbCrashData = m_crashData.PbData();
    report.cbCrashData = m_crashData.CbData();

    NotifyCrashClient(report);

    const SQvSystemTime time = LocalTimeNow();
    const char *pszTail = plog ? plog->ReadTail() : "";
    if (IQvMiniDump *pdump = GetMiniDump())
        pdump->WriteDump(report, time, pszTail, uint32_t(std::strlen(pszTail) + 1));
    else if (plog)
        plog->Log(kszChannelCrash, "No minidump service: the crash is not dumped.");

    // Not 0: a crash must never read as a clean exit.
    _exit(kExitCodeCrash);
}

IQvExceptions *NewExceptions()
{
    return new QvExceptionsImpl;
}

} // namespace qv
