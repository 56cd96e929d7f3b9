#pragma once

// The system information service (service slot 16, created third): a small locked table of
// texts that describe the machine. The service fills its own entries when it is made; other
// parts of the program fill the rest as they learn them; crash reports and telemetry read them.
// SetString and ForEach hold the service's lock; GetString does not, so a caller reading several
// entries holds Lock around the reads.
namespace qv {

enum QvSystemInfoEntry : int
{
    kSysInfoLocale = 0,            // the system locale's ISO 639 language name
    kSysInfoStreamingProvider = 1, // the computer name, only on a cloud-streaming machine
    kSysInfoMemory = 2,
    kSysInfoPageFile = 3,
    kSysInfoDpi = 4,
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
    kSysInfoAudioDevice = 17,
    kSysInfoControllerKind = 18,
    kSysInfoAssetDiskModel = 19,
    kSysInfoAssetDiskType = 20,
    kSysInfoMachineId = 21, // the hash of the machine's id, never the id itself
};
constexpr int kcSysInfoEntry = 22;

using PfnSysInfoEntry = bool (*)(int entry, const char *pszText, void *pvUser);

class IQvSystemInformation
{
public:
    virtual ~IQvSystemInformation() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Stores a copy; null clears the entry. Entries outside 0..kcSysInfoEntry-1 are ignored.
    virtual void SetString(int entry, const char *pszText) = 0;
    // The stored text or null.
    virtual const char *GetString(int entry) = 0;
    virtual bool FHasString(int entry) = 0;
    // Calls pfn for every entry that is set, in index order, until it returns false; the last
    // result (true without entries).
    virtual bool ForEach(PfnSysInfoEntry pfn, void *pvUser) = 0;
};

IQvSystemInformation *NewSystemInformation();

} // namespace qv
