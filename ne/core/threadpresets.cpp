#include "ne/core/threadpresets.h"

#include "ne/core/platform_fatal.h"

namespace {

constexpr uint64_t s_cb16K = 0x4000;
constexpr uint64_t s_cb32K = 0x8000;
constexpr uint64_t s_cb64K = 0x10000;

// Read-only after static initialisation; any thread may read it.
constexpr ksd::Platform::ThreadParams s_athreadpreset[s_cThreadPreset] = {
    {s_cb64K, 0, 1, 0, "Main"},
    {s_cb64K, 0, 0, 0, "JobWorker"},
    {s_cb64K, 0, -1, 0, "JobWorkerLow"},
    {s_cb64K, 0, 1, 0, "FaWorkerIo1"},
    {s_cb16K, 0, -1, 0, "GameState"},
    {0, 0, -2, 0, "GameStateSys"},
    {s_cb16K, 0, -2, 0, "DebugPrefs"},
    {s_cb32K, 0, -1, 0, "Synergy"},
    {s_cb16K, 0, 0, 0, "Flip"},
    {s_cb16K, 0, 0, 0, "MoviePlayer"},
    {s_cb64K, 0, -1, 0, "MovieDecoder"},
    {s_cb16K, 0, 0, 0, "CvpPelagon"},
    {s_cb32K, 0, -1, 0, "Http"},
    {s_cb16K, 0, -1, 0, "Trophy"},
    {s_cb64K, 0, -1, 0, "NetServ"},
    {s_cb32K, 0, -1, 0, "NetErrorMgr"},
    {s_cb32K, 0, -1, 0, "NetLogOutput"},
    {s_cb32K, 0, -1, 0, "FocusLog"},
    {s_cb32K, 0, -1, 0, "TtsWorker"},
    {s_cb16K, 0, -2, 0, "HangDetector"},
    {s_cb16K, 0, 1, 0, "FluxLayers"},
    {s_cb16K, 0, 0, 0, "VaultServer"},
    {s_cb16K, 0, -1, 0, "CloseTextures"},
    {s_cb16K, 0, -1, 0, "UsbdMgr"},
    {s_cb16K, 0, -1, 0, "UsbdMgr"},
    {s_cb16K, 0, -1, 0, "MapFile"},
    {s_cb16K, 0, 0, 0, "MatchDnsResolve"},
    {s_cb16K, 0, 0, 0, "CoordDnsResolve"},
    {s_cb16K, 0, 0, 0, "R2RDnsResolve"},
    {s_cb16K, 0, 1, 0, "GpuInterrupt"},
    {s_cb32K, 0, -1, 0, "GALog"},
    {s_cb32K, 0, -1, 0, "Tnw"},
    {s_cb16K, 0, 1, 0, "ProxySetSync"},
    {s_cb32K, 0, -1, 0, "WqWebApi"},
    {s_cb16K, 0, -1, 0, "PSOCacheWrite"},
    {s_cb16K, 0, 0, 0, "ResourceCreate"},
    {s_cb16K, 0, 0, 0, "PsoCreateNormal"},
    {s_cb16K, 0, -1, 0, "PsoCreateLow"},
    {s_cb16K, 0, -2, 0, "PsoCreateLowest"},
    {s_cb16K, 0, 2, 0, "SubmitThread"},
};

const ksd::Platform::ThreadParams *PPreset(int iPreset)
{
    if (iPreset < 0 || iPreset >= s_cThreadPreset)
        ksd::Platform::PlatformFatal("thread preset index out of range");
    return &s_athreadpreset[iPreset];
}

} // namespace

void ConfigurePlatformThread(ksd::Platform::Thread *pthread, int iPreset)
{
    if (!pthread)
        ksd::Platform::PlatformFatal("ConfigurePlatformThread: null thread");
    pthread->SetParams(PPreset(iPreset));
}

void StartPlatformThread(ksd::Platform::Thread *pthread, ksd::Platform::ThreadEntry entry, void *arg)
{
    if (!pthread)
        ksd::Platform::PlatformFatal("StartPlatformThread: null thread");
    pthread->Start(entry, arg);
}

int32_t GetThreadPresetPriority(int iPreset)
{
    return PPreset(iPreset)->priority;
}

uint64_t GetThreadPresetAffinity(int iPreset)
{
    return PPreset(iPreset)->affinityMask;
}
