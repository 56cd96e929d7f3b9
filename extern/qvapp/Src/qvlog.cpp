#include "extern/qvapp/Src/qvlog.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvtext.h"
#include "ne/core/platform_thread.h"
#include "ne/core/servicelinks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace qv {
namespace {

constexpr char kszChannelStartup[] = "Startup";
constexpr double kcbPerGiB = 1073741824.0;
constexpr int kcBitsMiB = 20;
constexpr uint64_t kcbUserAddressSpace = uint64_t(1) << 47; // x86-64 user half

// Backs off a cut at the end of the text to the start of a character it split.
void TrimPartialUtf8(char *pch, size_t cch)
{
    size_t ich = cch;
    while (ich > 0 && (static_cast<unsigned char>(pch[ich - 1]) & 0xC0) == 0x80)
        --ich;
    if (ich == 0)
        return;
    const unsigned char bLead = static_cast<unsigned char>(pch[ich - 1]);
    const size_t cbLead = bLead >= 0xF0 ? 4 : bLead >= 0xE0 ? 3 : bLead >= 0xC0 ? 2 : 1;
    if (cch - (ich - 1) < cbLead)
        pch[ich - 1] = '\0';
}

void FormatLogLine(char *pchBuf, const char *pszChannel, const char *pszFormat, va_list args)
    __attribute__((format(printf, 3, 0)));

void FormatLogLine(char *pchBuf, const char *pszChannel, const char *pszFormat, va_list args)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    const int tid = static_cast<int>(ksd::Platform::CurrentThreadId());
    int cch = std::snprintf(pchBuf, kcbLogLine, "%02d:%02d:%02d:%03d (%08d) > ", local.tm_hour, local.tm_min,
                            local.tm_sec, int(ts.tv_nsec / 1000000), tid);
    if (pszChannel && pszChannel[0])
        cch += std::snprintf(pchBuf + cch, size_t(kcbLogLine - cch), "[%s] ", pszChannel);
    cch = std::min(cch, kcbLogLine - 1);
    const int cchMessage = std::vsnprintf(pchBuf + cch, size_t(kcbLogLine - cch), pszFormat, args);
    if (cch + std::max(cchMessage, 0) >= kcbLogLine)
        TrimPartialUtf8(pchBuf, kcbLogLine - 1);
}

std::string Utf8OfPath(const std::u16string &path)
{
    return WideToMultiByte(path.data(), int(path.size()), kcpUtf8);
}

// Bytes of address space this process has mapped; 0 when it cannot be read.
uint64_t CbMappedAddressSpace()
{
    FILE *pfile = std::fopen("/proc/self/statm", "r");
    if (!pfile)
        return 0;
    unsigned long long cPage = 0;
    const int cRead = std::fscanf(pfile, "%llu", &cPage);
    std::fclose(pfile);
    return cRead == 1 ? cPage * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

class QvLogImpl final : public IQvLog
{
public:
    QvLogImpl() : m_pchTail(new char[kcbLogTail + 1]()) {}
    ~QvLogImpl() override { Close(); }

    bool Start() override;
    bool Open() override;
    void Close() override;
    const char *ReadTail() override;
    const char16_t *GetLogPath() override;
    void WriteRaw(const char *pszText) override { Write(pszText, false); }
    void WriteLine(const char *pszText) override { Write(pszText, true); }
    void Log(const char *pszChannel, const char *pszFormat, ...) override
        __attribute__((format(printf, 3, 4)));
    void LogMemoryStatistics(const char *pszChannel) override;
    void LogOsDescription(const char *pszChannel) override;

private:
    void Write(const char *pszText, bool fLineEnd);

    bool m_fStarted = false; // main thread
    // Guarded by m_lock: the file and the saved standard descriptors.
    std::mutex m_lock;
    FILE *m_pfile = nullptr;
    int m_fdSavedStdout = -1;
    int m_fdSavedStderr = -1;
    std::unique_ptr<char[]> m_pchTail; // kcbLogTail bytes and a terminator
    std::u16string m_logPath;          // built once, by the first GetLogPath
    bool m_fPathBuilt = false;
};

const char16_t *QvLogImpl::GetLogPath()
{
    if (!m_fPathBuilt) {
        m_fPathBuilt = true;
        const std::string folder = ProductDocumentsFolder();
        if (!folder.empty()) {
            const std::string path = folder + kszProductName + ".log";
            m_logPath = MultiByteToWide(path.data(), int(path.size()));
        }
    }
    return m_logPath.c_str();
}

bool QvLogImpl::Open()
{
    Close();
    const std::string path = Utf8OfPath(GetLogPath());
    if (path.empty())
        return false;
    // Held locked while open, so that a second instance on the same folder neither truncates
    // nor interleaves this one's log: it finds the log in use and takes the failure path.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
        close(fd);
        return false;
    }
    FILE *pfile = fdopen(fd, "w+");
    if (!pfile) {
        close(fd);
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_pfile = pfile;
    // Text that libraries print goes into the log as well.
    std::fflush(stdout);
    std::fflush(stderr);
    m_fdSavedStdout = dup(STDOUT_FILENO);
    m_fdSavedStderr = dup(STDERR_FILENO);
    dup2(fileno(pfile), STDOUT_FILENO);
    dup2(fileno(pfile), STDERR_FILENO);
    return true;
}

void QvLogImpl::Close()
{
    WriteLine(kszLogClosedLine);
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_pfile) {
        std::fflush(stdout);
        std::fflush(stderr);
        if (m_fdSavedStdout >= 0) {
            dup2(m_fdSavedStdout, STDOUT_FILENO);
            close(m_fdSavedStdout);
        }
        if (m_fdSavedStderr >= 0) {
            dup2(m_fdSavedStderr, STDERR_FILENO);
            close(m_fdSavedStderr);
        }
        m_fdSavedStdout = m_fdSavedStderr = -1;
        std::fclose(m_pfile);
        m_pfile = nullptr;
    }
    m_fStarted = false;
}

bool QvLogImpl::Start()
{
    if (m_fStarted)
        return true;
    if (!Open()) {
        // No message box on this host: the user sees the failure on the terminal, with the
        // folder that could not be written even when it could not be made.
        std::fprintf(stderr, "Launcher_LogAccessFailed %s\n", ProductDocumentsFolderPath().c_str());
        return false;
    }
    const std::string gameDir = MaskedPath(ProductDocumentsFolder());
    char szCwd[4096] = {};
    if (!getcwd(szCwd, sizeof(szCwd)))
        szCwd[0] = '\0';
    const std::string cwd = MaskedPath(szCwd);
    const char *pszPlatform = GetEpic() ? "Epic" : GetSteam() ? "Steam" : "undefined";

    // The title, build and run id are the application object's once it exists.
    IQvApp *papp = GetApp();
    const char16_t *pwszTitle = papp ? papp->PszProductName() : u"";
    std::string title = Utf8OfPath(pwszTitle ? pwszTitle : u"");
    if (title.empty())
        title = kszProductName;
    Log(kszChannelStartup, "%s", title.c_str());
    Log(kszChannelStartup, "==============");
    Log(kszChannelStartup, "%s", "");
    Log(kszChannelStartup, "Build: %s", papp ? papp->PszVersionText() : "");
    LogOsDescription(kszChannelStartup);
    Log(kszChannelStartup, "Distribution platform: %s", pszPlatform);
    Log(kszChannelStartup, "Game directory: %s", gameDir.c_str());
    Log(kszChannelStartup, "Working directory: %s", cwd.c_str());
    Log(kszChannelStartup, "Run ID: %s", papp ? papp->PszRunId() : "");
    Log(kszChannelStartup, "%s", "");
    LogMemoryStatistics(kszChannelStartup);
    Log(kszChannelStartup, "%s", "");
    m_fStarted = true;
    return true;
}

const char *QvLogImpl::ReadTail()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::fill_n(m_pchTail.get(), kcbLogTail + 1, '\0');
    if (!m_pfile)
        return m_pchTail.get();
    std::fflush(stdout);
    std::fflush(stderr);
    std::fflush(m_pfile);
    const off_t ibEnd = lseek(fileno(m_pfile), 0, SEEK_END);
    if (ibEnd > 0) {
        const off_t ibStart = ibEnd > kcbLogTail ? ibEnd - kcbLogTail : 0;
        const ssize_t cb = pread(fileno(m_pfile), m_pchTail.get(), size_t(ibEnd - ibStart), ibStart);
        m_pchTail[cb > 0 ? size_t(cb) : 0] = '\0';
    }
    return m_pchTail.get();
}

void QvLogImpl::Write(const char *pszText, bool fLineEnd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pfile)
        return;
    std::fputs(pszText, m_pfile);
    if (fLineEnd)
        std::fputc('\n', m_pfile);
    std::fflush(m_pfile);
}

void QvLogImpl::Log(const char *pszChannel, const char *pszFormat, ...)
{
    char szLine[kcbLogLine] = {};
    va_list args;
    va_start(args, pszFormat);
    FormatLogLine(szLine, pszChannel, pszFormat, args);
    va_end(args);
    WriteLine(szLine);
}

void QvLogImpl::LogMemoryStatistics(const char *pszChannel)
{
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0)
        return;
    const uint64_t cbUnit = info.mem_unit ? info.mem_unit : 1;
    // Physical memory, the user address space and the commit limit (memory plus swap).
    const uint64_t cbTotalRam = uint64_t(info.totalram) * cbUnit;
    const uint64_t cbAvailRam = uint64_t(info.freeram + info.bufferram) * cbUnit;
    const uint64_t cbTotalVirtual = kcbUserAddressSpace;
    const uint64_t cbUsedVirtual = std::min(CbMappedAddressSpace(), cbTotalVirtual);
    const uint64_t cbTotalCommit = cbTotalRam + uint64_t(info.totalswap) * cbUnit;
    const uint64_t cbAvailCommit = cbAvailRam + uint64_t(info.freeswap) * cbUnit;
    const struct
    {
        const char *pszFormat;
        uint64_t cb;
    } aLine[] = {
        {"  Total RAM = %.1f GB (%d MB)", cbTotalRam},
        {"  Avail RAM = %.1f GB (%d MB)", cbAvailRam},
        {"  Total virtual memory = %.1f GB (%d MB)", cbTotalVirtual},
        {"  Avail virtual memory = %.1f GB (%d MB)", cbTotalVirtual - cbUsedVirtual},
        {"  Total page file = %.1f GB (%d MB)", cbTotalCommit},
        {"  Avail page file = %.1f GB (%d MB)", cbAvailCommit},
    };
    Log(pszChannel, "Memory statistics:");
    for (const auto &line : aLine)
        Log(pszChannel, line.pszFormat, double(line.cb) / kcbPerGiB, int(line.cb >> kcBitsMiB));
}

void QvLogImpl::LogOsDescription(const char *pszChannel)
{
    utsname name{};
    if (uname(&name) != 0) {
        Log(pszChannel, "%s", "");
        return;
    }
    Log(pszChannel, "%s %s (%s)", name.sysname, name.release, name.machine);
}

} // namespace

namespace {

// The core's lines go where every channel line goes: to the table's log.
void LogToTableV(const char *pszChannel, const char *pszFormat, va_list args)
{
    LogToV(GetLog(), pszChannel, pszFormat, args);
}

} // namespace

IQvLog *NewLog()
{
    g_corelogsink.pfnLogV = &LogToTableV;
    return new QvLogImpl;
}

void LogToV(IQvLog *plog, const char *pszChannel, const char *pszFormat, va_list args)
{
    if (!plog)
        return;
    char szText[kcbLogLine];
    std::vsnprintf(szText, sizeof(szText), pszFormat, args);
    plog->Log(pszChannel, "%s", szText);
}

void LogChannel(const char *pszChannel, const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    LogToTableV(pszChannel, pszFormat, args);
    va_end(args);
}

} // namespace qv
