#pragma once

#include <string>

// The system description that goes into crash reports: numbered texts, each a private copy.
// Main thread; the crash handler reads it after the other threads have stopped.
namespace qv {

enum QvSystemInfoEntry : int
{
    kSysInfoDisplayResolution = 5,
    kSysInfoRefreshRate = 6,
    kSysInfoHdrCapable = 7,
    kSysInfoDriverDescription = 8,
    kSysInfoVideoMemory = 9,
    kSysInfoDisplayMode = 10,
    kSysInfoDriverVersion = 11,
    kSysInfoMonitorCount = 12,
    kSysInfoMonitorName = 13,
    kSysInfoMonitorDevice = 14,
    kSysInfoOsVersion = 15,
    kSysInfoProcessor = 16,
};
constexpr int kcSysInfoEntry = 32;

class IQvSystemInformation
{
public:
    virtual ~IQvSystemInformation() = default;
    // Entries outside 0..kcSysInfoEntry-1 are ignored.
    virtual void SetString(int entry, const char *pszText) = 0;
    virtual std::string GetString(int entry) = 0;
};

IQvSystemInformation *NewSystemInformation();

} // namespace qv
