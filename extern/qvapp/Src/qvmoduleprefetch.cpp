#include "extern/qvapp/Src/qvmoduleprefetch.h"

#include "extern/qvapp/Src/qvlog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <link.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace qv {
namespace {

constexpr char kszChannel[] = "QvApp";
constexpr size_t kcbThreadStack = 0x10000;
constexpr uint64_t kcbChunkMax = 0x100000; // bytes per read-ahead request
constexpr int kmsPass = 1000;              // between passes over the modules
constexpr int kmsChunk = 100;              // between requests

// One mapped range of a module's image.
struct SRange
{
    uintptr_t uBase;
    uint64_t cb;
};

// A manual-reset event: once signalled, every wait returns until it is reset.
class CWakeEvent
{
public:
    void Signal()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fSignalled = true;
        m_cv.notify_all();
    }
    void Wait(int ms)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_cv.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_fSignalled; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_fSignalled = false;
};

std::string BaseName(const char *pszPath)
{
    const char *pszSlash = std::strrchr(pszPath, '/');
    return pszSlash ? pszSlash + 1 : pszPath;
}

std::string ProgramBaseName()
{
    char sz[PATH_MAX] = {};
    const ssize_t cch = readlink("/proc/self/exe", sz, sizeof(sz) - 1);
    return cch > 0 ? BaseName(sz) : std::string();
}

struct SEnumContext
{
    const std::vector<std::string> *pnames;
    std::string programName;
    std::vector<SRange> ranges;
};

// Collects the loaded segments of every named module; the read-ahead runs outside the
// loader's lock.
int CollectModule(dl_phdr_info *pinfo, size_t, void *pv)
{
    auto *pctx = static_cast<SEnumContext *>(pv);
    const std::string name =
        pinfo->dlpi_name && *pinfo->dlpi_name ? BaseName(pinfo->dlpi_name) : pctx->programName;
    const bool fNamed = std::any_of(pctx->pnames->begin(), pctx->pnames->end(), [&](const std::string &s) {
        return !name.empty() && strcasecmp(s.c_str(), name.c_str()) == 0;
    });
    if (!fNamed)
        return 0;
    const uintptr_t cbPage = uintptr_t(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < pinfo->dlpi_phnum; ++i) {
        const ElfW(Phdr) &phdr = pinfo->dlpi_phdr[i];
        if (phdr.p_type != PT_LOAD || phdr.p_memsz == 0)
            continue;
        const uintptr_t uStart = (pinfo->dlpi_addr + phdr.p_vaddr) & ~(cbPage - 1);
        const uintptr_t uEnd = pinfo->dlpi_addr + phdr.p_vaddr + phdr.p_memsz;
        pctx->ranges.push_back({uStart, uEnd - uStart});
    }
    return 0;
}

class QvModulePrefetchImpl final : public IQvModulePrefetch
{
public:
    ~QvModulePrefetchImpl() override
    {
        Stop();
        m_names.clear();
    }

    void Start(const char *const *apszName, int cName) override
    {
        if (m_fStarted)
            return;
        m_fStarted = true;
        if (!apszName || cName <= 0)
            return;
        m_pwake = new CWakeEvent;
        LogChannel(kszChannel, "Initializing module prefetch thread");
        for (int i = 0; i < cName; ++i)
            if (apszName[i])
                m_names.emplace_back(apszName[i]);
        m_fStop = false;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, kcbThreadStack);
        m_fThread = pthread_create(&m_thread, &attr, &QvModulePrefetchImpl::ThreadMain, this) == 0;
        pthread_attr_destroy(&attr);
        if (m_fThread) {
            const sched_param param{};
            pthread_setschedparam(m_thread, SCHED_IDLE, &param);
        }
    }

    void Stop() override
    {
        if (m_fThread) {
            LogChannel(kszChannel, "Shutting down module prefetch thread - %d MiB was prefetched",
                       int(m_cbPrefetched >> 20));
            // Back to normal priority so the worker is not starved while it is waited for.
            const sched_param param{};
            pthread_setschedparam(m_thread, SCHED_OTHER, &param);
            m_fStop = true;
            m_pwake->Signal();
            pthread_join(m_thread, nullptr);
            m_fThread = false;
            m_fStop = false;
        }
        delete m_pwake;
        m_pwake = nullptr;
        m_names.clear();
        m_fStarted = false;
    }

private:
    static void *ThreadMain(void *pv)
    {
        static_cast<QvModulePrefetchImpl *>(pv)->Run();
        return nullptr;
    }

    void Run()
    {
        const std::string programName = ProgramBaseName();
        while (!m_fStop) {
            m_pwake->Wait(kmsPass);
            if (m_fStop)
                return;
            SEnumContext ctx{&m_names, programName, {}};
            dl_iterate_phdr(&CollectModule, &ctx);
            for (const SRange &range : ctx.ranges) {
                for (uint64_t ib = 0; ib < range.cb && !m_fStop; ib += kcbChunkMax) {
                    const uint64_t cb = std::min(kcbChunkMax, range.cb - ib);
                    if (madvise(reinterpret_cast<void *>(range.uBase + ib), cb, MADV_WILLNEED) == 0)
                        m_cbPrefetched += cb;
                    m_pwake->Wait(kmsChunk);
                }
            }
        }
    }

    bool m_fStarted = false;
    std::atomic<bool> m_fStop = false; // written by the main thread before it signals the event
    pthread_t m_thread{};
    bool m_fThread = false;
    CWakeEvent *m_pwake = nullptr;
    std::vector<std::string> m_names;
    uint64_t m_cbPrefetched = 0; // written by the worker; read by Stop once the worker has ended
};

} // namespace

IQvModulePrefetch *NewModulePrefetch()
{
    return new QvModulePrefetchImpl;
}

} // namespace qv
