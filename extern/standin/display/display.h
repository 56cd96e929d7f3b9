#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the display outputs of the machine: monitors with their rectangles on the virtual
// desktop, work areas and display modes, and changes of the current mode. Headless by default:
// one 1920x1080 monitor at 60 Hz. Tests and tools describe other layouts with SetMonitors.
// Any thread may call; one lock guards the monitor list.
namespace disp {

struct SMonitorHandle;
using HMonitor = SMonitorHandle *; // null for no monitor; stale once the layout is replaced

struct SRect
{
    int32_t left, top, right, bottom;
};

struct SMode
{
    uint32_t width, height;
    uint32_t refreshNumerator, refreshDenominator; // Hz = numerator / denominator
    bool stereo;
    bool hdr;
};

struct SMonitorDesc
{
    std::string name;  // "\\.\DISPLAY1" style device name
    int32_t left, top; // position of the monitor's top-left corner on the desktop
    // Space that the desktop keeps for itself at each edge (a task bar), outside the work area.
    int32_t insetLeft, insetTop, insetRight, insetBottom;
    std::vector<SMode> modes;
    uint32_t iModeCurrent; // index into modes; its size is the monitor's size
    bool hdrSupported;
    float maxLuminance; // nits; 0 when unknown
    // Physical size of the visible area; 0 means unknown, and the layout then takes the size
    // that makes the current mode's pixels square at 96 dots per inch.
    uint32_t widthMm, heightMm;
    // The display-configuration target: its id and the name the monitor reports for itself
    // (empty when it reports none).
    uint32_t targetId;
    std::string friendlyName;
};

struct SMonitorInfo
{
    SRect rcMonitor;
    SRect rcWork;
    bool fPrimary; // the first monitor of the list
    std::string name;
    uint32_t widthMm, heightMm; // physical size of the visible area
};

// What MonitorFromRect and MonitorFromPoint answer when nothing intersects.
constexpr uint32_t kMonitorDefaultToNull = 0;
constexpr uint32_t kMonitorDefaultToPrimary = 1;
constexpr uint32_t kMonitorDefaultToNearest = 2;

// Results of ChangeDisplayMode.
constexpr int32_t kDispChangeSuccessful = 0;
constexpr int32_t kDispChangeBadMode = -2;
constexpr int32_t kDispChangeFailed = -1;

// The headless machine's one monitor.
SMonitorDesc DefaultMonitor();

// Replaces the layout (an empty list means no display outputs); earlier handles become stale.
void SetMonitors(const std::vector<SMonitorDesc> &monitors);
// Back to the default layout.
void ResetMonitors();

uint32_t MonitorCount();
// The monitor in list order; null beyond the list.
HMonitor MonitorHandle(uint32_t index);
// The list index of a handle; -1 for a stale or null handle.
int32_t MonitorIndex(HMonitor hmon);
bool GetMonitorDesc(uint32_t index, SMonitorDesc *pdesc);
bool GetMonitorInfo(HMonitor hmon, SMonitorInfo *pinfo);
// The monitor that shares the largest area with the rectangle (or holds the point).
HMonitor MonitorFromRect(const SRect &rc, uint32_t flags);
HMonitor MonitorFromPoint(int32_t x, int32_t y, uint32_t flags);

bool GetCurrentMode(HMonitor hmon, SMode *pmode);
// Switches the monitor to one of its modes (matched by size, refresh rate, stereo and HDR); the
// monitor keeps its top-left corner and takes the mode's size. Top-level windows get the
// display-change message.
int32_t ChangeDisplayMode(HMonitor hmon, const SMode &mode);

// The device-interface id of the monitor attached to a display output ("\\.\DISPLAY1"): it
// carries the display-configuration target id as "UID<n>" followed by "#". False when no
// monitor of the layout has that device name.
bool GetDisplayDeviceInterfaceId(const std::string &deviceName, std::string *pid);
// The display-configuration target-name query: the friendly name of target targetId on the
// adapter. False when the adapter has no such target.
bool QueryTargetFriendlyName(uint64_t adapterLuid, uint32_t targetId, std::string *pname);

// The size of the primary monitor (the "screen"); 0 x 0 without monitors.
void PrimarySize(uint32_t *pcx, uint32_t *pcy);

} // namespace disp
