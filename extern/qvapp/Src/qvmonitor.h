#pragma once

#include "extern/qvapp/Src/qvstreamline.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace d3d12 {
class CAdapter;
}
namespace dxgi {
class CFactory;
}

// Monitors and their display modes as the platform layer answers questions about them.
// The records are plain data; the queries are pure functions over a record and may run on
// any thread on a private copy.
namespace qv {

struct QvDisplayMode
{
    uint32_t width;
    uint32_t height;
    uint32_t refreshHz;
    // Multi-display grid: the centre display's rectangle inside the whole grid.
    uint32_t isGrid; // non-zero for a grid mode
    bool bezelCorrected;
    int32_t primaryX, primaryY, primaryWidth, primaryHeight;
    uint32_t totalWidth, totalHeight;
    float primaryAspect;
    int32_t stereo;        // 0 plain; 3 and 4 are the stereo variants
    int32_t exclusiveKind; // 0 anywhere, 1 exclusive fullscreen only, 2 never exclusive
    bool hdr;

    // Plain modes before grid modes, then by width, then by height.
    static bool Less(const QvDisplayMode &a, const QvDisplayMode &b);
};

struct QvRect
{
    int32_t left, top, right, bottom;
};

// One display output with its modes.
struct QvDisplayModeList
{
    uintptr_t hMonitor = 0;             // the window system's monitor handle; 0 for the placeholder
    bool hasOutput = false;             // false for the placeholder
    std::string deviceName;             // the output's device name ("\\.\DISPLAY1")
    d3d12::CAdapter *adapter = nullptr; // the output's adapter (not owned)
    int32_t displayDeviceIndex = 0;
    std::string displayName;
    std::string technicalName;
    std::string deviceString;
    std::vector<QvDisplayMode> modes;
    QvRect desktopRect{};
    QvRect workRect{};
    float pixelAspect = 1.0f;
    float roundedAspect = 1.0f;
    bool stereoSupported = false;
    bool hdrSupported = false;
    float minLuminance = 0.0f; // nits
    float maxLuminance = 0.0f; // nits
    float maxFullFrameLuminance = 0.0f;
    float primaries[8] = {}; // red, green, blue and white point (x, y)
    int32_t colorSpace = 0;
    int32_t refreshCache = 0; // current refresh rate once read; 0 = not read yet
};

// The monitor service (service slot 8): the machine's adapters, its display outputs and their
// modes, read through DXGI. Init, Refresh and the adapter queries hold the service's lock; the
// others take none (callers work on private copies of the records).
class IQvMonitor
{
public:
    virtual ~IQvMonitor() = default;
    // Enumerates adapters, outputs and the window system's monitors (not the modes); once.
    virtual bool Init(dxgi::CFactory *pfactory) = 0;
    // Everything again, the modes included.
    virtual void Refresh(dxgi::CFactory *pfactory) = 0;
    virtual bool EnumerateDisplayModes() = 0;
    virtual uint32_t MonitorCount() = 0;
    // An index beyond the list gives the last monitor; null without monitors.
    virtual QvDisplayModeList *PMonitor(uint32_t index) = 0;
    // The adapter of output index; null out of range.
    virtual d3d12::CAdapter *PAdapterOfMonitor(uint32_t index) = 0;
    // Its position among the adapters (the adapter count when unknown).
    virtual uint32_t AdapterIndexOfMonitor(uint32_t index) = 0;
    virtual void ReadColorCapabilities() = 0;
    // The frame-generation interposer's adapter record of output min(index, count - 1); an
    // empty record without monitors.
    virtual SQvStreamlineAdapterInfo AdapterInfoOfMonitor(uint32_t index) = 0;
};

class QvMonitorImpl final : public IQvMonitor
{
public:
    bool Init(dxgi::CFactory *pfactory) override;
    void Refresh(dxgi::CFactory *pfactory) override;
    bool EnumerateDisplayModes() override;
    uint32_t MonitorCount() override { return uint32_t(m_aMonitor.size()); }
    QvDisplayModeList *PMonitor(uint32_t index) override;
    d3d12::CAdapter *PAdapterOfMonitor(uint32_t index) override;
    uint32_t AdapterIndexOfMonitor(uint32_t index) override;
    void ReadColorCapabilities() override;
    SQvStreamlineAdapterInfo AdapterInfoOfMonitor(uint32_t index) override;

    // The aspect ratio a physical aspect snaps to (4:3 family, 16:10, 16:9), else itself.
    static float RoundedAspect(float physical);

    // The display outputs as the window system reports them now, monitor 0 first.
    static std::vector<QvDisplayModeList> ReadDisplayOutputs();

    // The record that stands for the screen when the machine has no display output, as it
    // stands after mode enumeration: the screen's size at 60 Hz.
    static QvDisplayModeList MakePlaceholder(uint32_t cxScreen, uint32_t cyScreen);

    // The distinct sizes of the monitor's modes, one mode per size, sorted.
    static std::vector<QvDisplayMode> BuildModeList(const QvDisplayModeList &monitor, bool filterStereo,
                                                    bool stereo, bool includeGrid, int useKind);
    // Every mode of exactly that size and HDR choice, with the same stereo and kind rules, sorted.
    static std::vector<QvDisplayMode> FilterModes(const QvDisplayModeList &monitor, uint32_t width,
                                                  uint32_t height, bool filterStereo, bool stereo,
                                                  int useKind, bool hdr);
    // The first mode in list order that matches; false (and a zero mode) without a match.
    static bool FindMode(const QvDisplayModeList &monitor, QvDisplayMode *pMode, uint32_t width,
                         uint32_t height, uint32_t refreshHz, bool stereo, bool exclusive, bool hdr);
    // Same width and nearest height, else same height and nearest width, else nearest area;
    // the later mode wins a tie; -1 for an empty array.
    static int NearestModeIndex(const std::vector<QvDisplayMode> &modes, uint32_t width, uint32_t height);
    // The frame-rate limits offered for a refresh rate (0 = the monitor's current rate).
    static std::set<uint32_t> FrameRateCaps(QvDisplayModeList *pMonitor, uint32_t rate, bool addCommon);
    // wanted when offered, else the nearest offered limit (the smaller on a tie).
    static uint32_t NearestFrameRateCap(QvDisplayModeList *pMonitor, uint32_t wanted, uint32_t rate,
                                        bool addCommon);

private:
    void EnumerateLocked(dxgi::CFactory *pfactory);
    void AppendAdapterInfo(uint64_t luid);
    bool m_fInitialized = false;
    std::vector<d3d12::CAdapter *> m_aAdapter;
    std::vector<QvDisplayModeList> m_aMonitor;
    // One LUID per output (zero for the placeholder), and a record pointing at each: a deque,
    // so a record's pointer stays valid as outputs are appended.
    std::deque<uint64_t> m_aLuid;
    std::vector<SQvStreamlineAdapterInfo> m_aAdapterInfo;
    dxgi::CFactory *m_pfactory = nullptr; // one reference
    std::mutex m_lock;                    // guards the lists during Init, Refresh and the adapter queries
public:
    ~QvMonitorImpl() override;
};

IQvMonitor *NewMonitor();

// The monitor's current refresh rate, read once into refreshCache: 60 when it cannot be read
// (the placeholder, a monitor that is gone); at most 500.
uint32_t QvMonitorRefreshRate(QvDisplayModeList *pMonitor);

} // namespace qv
