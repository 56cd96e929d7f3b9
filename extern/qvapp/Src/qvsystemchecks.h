#pragma once

#include <cstdint>
#include <span>
#include <string>

// The checks the program runs on the machine before it starts: the processor's features and
// counts, and the operating system's version against the supported range. Main thread, during
// the application object's construction and pre-initialisation.
namespace qv {

// The processor, queried once; the job manager and the graphics backend read the counts.
struct QvProcessorInfo
{
    bool initialised = false;
    uint32_t logicalCount = 0;
    uint32_t coreCount = 0;
    bool multithreading = false; // some core runs more than one logical processor
    bool hasAvx = false;
    bool hasF16c = false;

    // Fills the record; ends the process with -1 when a required instruction set is missing.
    // When the topology cannot be read, both counts are the hardware thread count and the next
    // call asks again.
    static void Query();
};
extern QvProcessorInfo g_processorInfo;

// Test seam: where the topology is read ("/sys/devices/system/cpu" by default; an empty path
// makes it unreadable) and which instruction sets the processor reports (null: the real ones).
struct SQvCpuFeatures
{
    bool avx, f16c;
};
void SetProcessorSourceForTest(const char *pszTopologyRoot, const SQvCpuFeatures *pfeatures);

// An operating-system version; -1 means unknown.
struct SQvOsVersion
{
    int32_t major = -1;
    int32_t minor = -1;
    int32_t build = -1;
    int32_t ubr = -1; // update revision
};

// One row of supported versions: -1 at a level means no limit there.
struct SQvOsVersionRange
{
    SQvOsVersion lowest;
    SQvOsVersion highest;
};

// The two version records and the name. On this host the first comes from the kernel's own
// answer (uname), the second from its published release file; both read "major.minor.patch-rev".
struct QvOsVersionInfo
{
    SQvOsVersion api;
    SQvOsVersion registry;
    std::string name;
};

// Fills both records and the name, and stores the name as system information entry 15. The
// result is that of the second detection.
bool DetectWindowsVersion(QvOsVersionInfo *pversion);
// The record from a release text such as "6.1.0-18-amd64".
SQvOsVersion OsVersionFromRelease(const char *pszRelease);
// True when some row holds the version; the program's own table by default.
bool FVersionInTable(const SQvOsVersion &v, std::span<const SQvOsVersionRange> table);
bool FVersionInTable(const SQvOsVersion &v);
// The gate: true when either record is supported (a mismatch is logged); otherwise logs, shows
// the unsupported-system message and returns false.
bool FIsWindowsVersionSupported(const QvOsVersionInfo &version);

} // namespace qv
