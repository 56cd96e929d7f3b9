#pragma once

#include <cstdint>
#include <string>

// The checks the program runs on the machine before it starts: the operating system's version
// and the processor's features, and the processor counts the job system sizes itself by.
namespace qv {

// Hardware threads the system reports; 0 until CheckProcessorFeatures has run.
extern int32_t g_cHardwareThreads;

// The operating system's version, read once at construction; its text goes to the system
// information service.
class QvOsVersionInfo
{
public:
    QvOsVersionInfo();
    // From a kernel release text ("6.1.0-18-amd64"): major, minor, build and revision.
    static QvOsVersionInfo FromRelease(const char *pszSystem, const char *pszRelease);

    // True inside the supported range; otherwise logs, shows the unsupported-system message and
    // returns false.
    bool FIsSupported() const;
    bool FInSupportedRange() const;
    const std::string &Text() const { return m_text; }

    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;

private:
    QvOsVersionInfo(const char *pszSystem, const char *pszRelease);
    std::string m_text;
};

// Runs once. Returns only when the processor has the features the program needs; otherwise
// logs, shows the missing-feature message and ends the process with exit code -1.
void CheckProcessorFeatures();

} // namespace qv
