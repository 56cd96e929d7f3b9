#include "extern/qvapp/Src/qvminidump.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvcrashcontext.h"
#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvtext.h"
#include "ne/core/platform_thread.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace qv {
namespace {

constexpr char kszChannelCrash[] = "Crash";
constexpr char kszMapsPath[] = "/proc/self/maps";
constexpr size_t kichExecAfterBlank = 3; // the permissions follow the range: "r-xp"
constexpr int kcchReadChunk = 4096;

std::string Utf8(const char16_t *pwsz)
{
    if (!pwsz)
        return {};
    return WideToMultiByte(pwsz, int(std::char_traits<char16_t>::length(pwsz)), kcpUtf8);
}

std::string DumpPath(const SQvSystemTime &time)
{
    IQvApp *papp = GetApp();
    std::string product = papp ? Utf8(papp->PszProductName()) : std::string();
    if (product.empty())
        product = kszProductName;
    const char *pszVersion = papp && papp->PszVersionText() ? papp->PszVersionText() : "";
    char szName[kcchDumpNameMax + 1];
    std::snprintf(szName, sizeof(szName), "%s-%s %04i-%02i-%02i-%02i-%02i-%02i", product.c_str(), pszVersion,
                  time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
    // Beside the log, in the user folder; without one, in the working folder.
    return ProductDocumentsFolder() + szName + kszDumpExtension;
}

// The lines of the process's mappings that hold code: enough to place every address.
std::string ExecutableMappings()
{
    std::string maps;
    const int fd = open(kszMapsPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return maps;
    char ach[kcchReadChunk];
    for (ssize_t cb; (cb = read(fd, ach, sizeof(ach))) > 0;)
        maps.append(ach, size_t(cb));
    close(fd);
    std::string code;
    size_t ich = 0;
    while (ich < maps.size()) {
        size_t ichEnd = maps.find('\n', ich);
        if (ichEnd == std::string::npos)
            ichEnd = maps.size();
        const size_t ichBlank = maps.find(' ', ich);
        if (ichBlank != std::string::npos && ichBlank + kichExecAfterBlank < ichEnd &&
            maps[ichBlank + kichExecAfterBlank] == 'x')
            code.append(maps, ich, ichEnd - ich).push_back('\n');
        ich = ichEnd + 1;
    }
    return code;
}

// Writes the whole buffer; remembers a failure instead of stopping, so the dump keeps what fits.
class DumpFile
{
public:
    explicit DumpFile(int fd) : m_fd(fd) {}
    void Write(const void *pv, size_t cb)
    {
        const char *pb = static_cast<const char *>(pv);
        while (cb > 0 && m_fOk) {
            const ssize_t cbDone = ::write(m_fd, pb, cb);
            if (cbDone < 0 && errno == EINTR)
                continue;
            if (cbDone <= 0) {
                m_fOk = false;
                break;
            }
            pb += cbDone;
            cb -= size_t(cbDone);
        }
    }
    void Stream(QvDumpStream type, const void *pv1, uint32_t cb1, const void *pv2 = nullptr, uint32_t cb2 = 0)
    {
        const SQvDumpStreamHeader header = {type, cb1 + cb2};
        Write(&header, sizeof(header));
        Write(pv1, cb1);
        Write(pv2, cb2);
        static constexpr char s_abPad[kcbDumpStreamAlign] = {};
        Write(s_abPad, (kcbDumpStreamAlign - (cb1 + cb2) % kcbDumpStreamAlign) % kcbDumpStreamAlign);
    }
    bool Close()
    {
        if (::close(m_fd) != 0)
            m_fOk = false;
        return m_fOk;
    }

private:
    int m_fd;
    bool m_fOk = true;
};

class QvMiniDumpImpl final : public IQvMiniDump
{
public:
    bool WriteDump(const SQvExceptionPointers &ex, const SQvSystemTime &time, const char *pComment,
                   uint32_t cbComment) override;

private:
    bool m_fDumpWritten = false; // the crash handler's thread; at most one attempt per process
};

bool QvMiniDumpImpl::WriteDump(const SQvExceptionPointers &ex, const SQvSystemTime &time,
                               const char *pComment, uint32_t cbComment)
{
    if (m_fDumpWritten)
        return false;
    const std::string path = DumpPath(time);
    m_fDumpWritten = true;
    IQvLog *plog = GetLog();

    // Readable by the user alone: the log tail and the registers may hold private data.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (plog)
            plog->Log(kszChannelCrash, "Could not open minidump file \"%s\" for writing (error: 0x%x)",
                      MaskedPath(path).c_str(), unsigned(errno));
        return false;
    }

    SQvRegister aReg[kcRegisterMax];
    const int cReg = ReadRegisters(ex.pvContext, aReg, kcRegisterMax);
    const std::string modules = ExecutableMappings();
    const bool fComment = pComment && cbComment;

    SQvDumpHeader header = {};
    std::memcpy(header.magic, kszDumpMagic, sizeof(header.magic));
    header.version = kDumpVersion;
    header.cStream =
        1 + (cReg ? 1 : 0) + (modules.empty() ? 0 : 1) + (ex.cbCrashData ? 1 : 0) + (fComment ? 1 : 0);
    header.processId = uint32_t(getpid());
    header.threadId = ksd::Platform::CurrentThreadId();
    header.time = time;

    const SQvDumpException exception = {ex.code,     ex.signal,       ex.signalCode,
                                        ex.threadId, ex.faultAddress, ex.exceptionAddress};
    DumpFile file(fd);
    file.Write(&header, sizeof(header));
    file.Stream(kDumpStreamException, &exception, sizeof(exception));
    if (cReg) {
        const SQvDumpRegisters regs = {CrashMachine(), uint32_t(cReg)};
        file.Stream(kDumpStreamRegisters, &regs, sizeof(regs), aReg, uint32_t(cReg * sizeof(SQvRegister)));
    }
    if (!modules.empty())
        file.Stream(kDumpStreamModules, modules.data(), uint32_t(modules.size()));
    if (ex.cbCrashData)
        file.Stream(kDumpStreamCrashData, ex.pbCrashData, ex.cbCrashData);
    if (fComment)
        file.Stream(kDumpStreamComment, pComment, cbComment);
    const bool fOk = file.Close();

    if (plog)
        plog->Log(kszChannelCrash,
                  fOk ? "Created minidump at \"%s\"." : "Failed to create minidump at \"%s\".",
                  MaskedPath(path).c_str());
    return true;
}

} // namespace

IQvMiniDump *NewMiniDump()
{
    return new QvMiniDumpImpl;
}

} // namespace qv
