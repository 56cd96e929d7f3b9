#include "extern/standin/display/display.h"

#include "extern/standin/window/window.h"

#include <algorithm>
#include <mutex>

namespace disp {
namespace {

constexpr uint32_t kcxDefault = 1920;
constexpr uint32_t kcyDefault = 1080;
constexpr uint32_t kHzDefault = 60;
constexpr uint32_t kcBitsPerPixel = 32; // what the display-change message reports
constexpr uintptr_t kcIndexBits = 16;   // handle = generation above, index + 1 below
constexpr double kMmPerPixelAt96Dpi = 25.4 / 96.0;
constexpr uint32_t kTargetIdDefault = 4352;

// The layout. Guarded by lock; generation changes with every SetMonitors so old handles fail.
struct SDisplays
{
    std::mutex lock;
    std::vector<SMonitorDesc> monitors = {DefaultMonitor()};
    uintptr_t generation = 1;
};

SDisplays &Displays()
{
    static SDisplays s_displays;
    return s_displays;
}

HMonitor HandleOf(const SDisplays &d, size_t index)
{
    return reinterpret_cast<HMonitor>((d.generation << kcIndexBits) | uintptr_t(index + 1));
}

// The index of a handle of the current layout, or -1. Caller holds the lock.
int32_t IndexOf(const SDisplays &d, HMonitor hmon)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(hmon);
    const uintptr_t index = (v & ((uintptr_t(1) << kcIndexBits) - 1));
    if (!hmon || (v >> kcIndexBits) != d.generation || index == 0 || index > d.monitors.size())
        return -1;
    return int32_t(index - 1);
}

SRect MonitorRect(const SMonitorDesc &m)
{
    const SMode &mode = m.modes[m.iModeCurrent];
    return {m.left, m.top, m.left + int32_t(mode.width), m.top + int32_t(mode.height)};
}

SRect WorkRect(const SMonitorDesc &m)
{
    const SRect rc = MonitorRect(m);
    return {rc.left + m.insetLeft, rc.top + m.insetTop, rc.right - m.insetRight, rc.bottom - m.insetBottom};
}

int64_t OverlapArea(const SRect &a, const SRect &b)
{
    const int64_t cx = int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
    const int64_t cy = int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return cx > 0 && cy > 0 ? cx * cy : 0;
}

// Squared distance from the rectangle to the monitor, 0 when they touch.
int64_t Distance2(const SRect &rc, const SRect &mon)
{
    const int64_t dx = std::max<int64_t>({int64_t(mon.left) - rc.right, int64_t(rc.left) - mon.right, 0});
    const int64_t dy = std::max<int64_t>({int64_t(mon.top) - rc.bottom, int64_t(rc.top) - mon.bottom, 0});
    return dx * dx + dy * dy;
}

// Runs f on the monitor of a current handle under the lock; false for a stale or null handle.
template <class F> bool WithMonitor(HMonitor hmon, F f)
{
    SDisplays &d = Displays();
    std::lock_guard<std::mutex> guard(d.lock);
    const int32_t i = IndexOf(d, hmon);
    if (i < 0)
        return false;
    f(d.monitors[size_t(i)], i);
    return true;
}

// A monitor whose current mode index is out of its list has no size; keep the list usable.
SMonitorDesc Sanitised(SMonitorDesc m)
{
    if (m.modes.empty())
        m.modes.push_back({kcxDefault, kcyDefault, kHzDefault, 1, false, false});
    if (m.iModeCurrent >= m.modes.size())
        m.iModeCurrent = 0;
    if (m.widthMm == 0 || m.heightMm == 0) {
        const SMode &mode = m.modes[m.iModeCurrent];
        m.widthMm = std::max(uint32_t(mode.width * kMmPerPixelAt96Dpi + 0.5), 1u);
        m.heightMm = std::max(uint32_t(mode.height * kMmPerPixelAt96Dpi + 0.5), 1u);
    }
    return m;
}

} // namespace

SMonitorDesc DefaultMonitor()
{
    SMonitorDesc m{};
    m.name = "\\\\.\\DISPLAY1";
    for (const auto &[cx, cy] : {std::pair<uint32_t, uint32_t>{1280, 720}, {1600, 900}, {1920, 1080}})
        m.modes.push_back({cx, cy, kHzDefault, 1, false, false});
    m.iModeCurrent = uint32_t(m.modes.size() - 1);
    m.widthMm = 527; // a 24-inch 16:9 panel
    m.heightMm = 296;
    m.targetId = kTargetIdDefault;
    m.friendlyName = "Headless Display";
    return m;
}

void SetMonitors(const std::vector<SMonitorDesc> &monitors)
{
    SDisplays &d = Displays();
    std::lock_guard<std::mutex> guard(d.lock);
    d.monitors.clear();
    for (const SMonitorDesc &m : monitors) {
        d.monitors.push_back(Sanitised(m));
        if (d.monitors.back().targetId == 0) // a layout that names no targets gets one each
            d.monitors.back().targetId = kTargetIdDefault + uint32_t(d.monitors.size() - 1);
    }
    ++d.generation;
}

void ResetMonitors()
{
    SetMonitors({DefaultMonitor()});
}

uint32_t MonitorCount()
{
    SDisplays &d = Displays();
    std::lock_guard<std::mutex> guard(d.lock);
    return uint32_t(d.monitors.size());
}

HMonitor MonitorHandle(uint32_t index)
{
    SDisplays &d = Displays();
    std::lock_guard<std::mutex> guard(d.lock);
    return index < d.monitors.size() ? HandleOf(d, index) : nullptr;
}

int32_t MonitorIndex(HMonitor hmon)
{
    SDisplays &d = Displays();
    std::lock_guard<std::mutex> guard(d.lock);
    return IndexOf(d, hmon);
}

bool GetMonitorDesc(uint32_t index, SMonitorDesc *pdesc)
{
    SDisplays &d = Displays();
    std::lock_guard<std::mutex> guard(d.lock);
    if (index >= d.monitors.size())
        return false;
    *pdesc = d.monitors[index];
    return true;
}

bool GetMonitorInfo(HMonitor hmon, SMonitorInfo *pinfo)
{
    return WithMonitor(hmon, [&](const SMonitorDesc &m, int32_t i) {
        pinfo->rcMonitor = MonitorRect(m);
        pinfo->rcWork = WorkRect(m);
        pinfo->fPrimary = i == 0;
        pinfo->name = m.name;
        pinfo->widthMm = m.widthMm;
        pinfo->heightMm = m.heightMm;
    });
}

bool GetDisplayDeviceInterfaceId(const std::string &deviceName, std::string *pid)
{
    SDisplays &d = Displays();
    std::lock_guard<std::mutex> guard(d.lock);
    for (const SMonitorDesc &m : d.monitors) {
        if (m.name == deviceName) {
            *pid = "\\\\?\\DISPLAY#QMH0000#UID" + std::to_string(m.targetId) + "#0";
            return true;
        }
    }
    return false;
}

bool QueryTargetFriendlyName(uint64_t, uint32_t targetId, std::string *pname)
{
    // The layout is not tied to adapters: every adapter sees every target.
    SDisplays &d = Displays();
    std::lock_guard<std::mutex> guard(d.lock);
    for (const SMonitorDesc &m : d.monitors) {
        if (m.targetId == targetId) {
            *pname = m.friendlyName;
            return true;
        }
    }
    return false;
}

HMonitor MonitorFromRect(const SRect &rc, uint32_t flags)
{
    SDisplays &d = Displays();
    std::lock_guard<std::mutex> guard(d.lock);
    int64_t best = 0;
    int32_t iBest = -1;
    for (size_t i = 0; i < d.monitors.size(); ++i) {
        const int64_t area = OverlapArea(rc, MonitorRect(d.monitors[i]));
        if (area > best) {
            best = area;
            iBest = int32_t(i);
        }
    }
    if (iBest < 0 && !d.monitors.empty()) {
        if (flags == kMonitorDefaultToPrimary) {
            iBest = 0;
        } else if (flags == kMonitorDefaultToNearest) {
            int64_t nearest = -1;
            for (size_t i = 0; i < d.monitors.size(); ++i) {
                const int64_t dist = Distance2(rc, MonitorRect(d.monitors[i]));
                if (nearest < 0 || dist < nearest) {
                    nearest = dist;
                    iBest = int32_t(i);
                }
            }
        }
    }
    return iBest < 0 ? nullptr : HandleOf(d, size_t(iBest));
}

HMonitor MonitorFromPoint(int32_t x, int32_t y, uint32_t flags)
{
    return MonitorFromRect({x, y, x + 1, y + 1}, flags);
}

bool GetCurrentMode(HMonitor hmon, SMode *pmode)
{
    return WithMonitor(hmon, [&](const SMonitorDesc &m, int32_t) { *pmode = m.modes[m.iModeCurrent]; });
}

int32_t ChangeDisplayMode(HMonitor hmon, const SMode &mode)
{
    SMode now{};
    {
        SDisplays &d = Displays();
        std::lock_guard<std::mutex> guard(d.lock);
        const int32_t i = IndexOf(d, hmon);
        if (i < 0)
            return kDispChangeFailed;
        SMonitorDesc &m = d.monitors[size_t(i)];
        const auto it = std::find_if(m.modes.begin(), m.modes.end(), [&](const SMode &o) {
            return o.width == mode.width && o.height == mode.height && o.stereo == mode.stereo &&
                   o.hdr == mode.hdr &&
                   uint64_t(o.refreshNumerator) * mode.refreshDenominator ==
                       uint64_t(mode.refreshNumerator) * o.refreshDenominator;
        });
        if (it == m.modes.end())
            return kDispChangeBadMode;
        m.iModeCurrent = uint32_t(it - m.modes.begin());
        now = *it;
    }
    // Outside the lock: posting reaches the window system, which may ask about monitors.
    wnd::PostMessage(wnd::kHwndBroadcast, wnd::kWmDisplayChange, kcBitsPerPixel,
                     intptr_t(now.width | (now.height << 16)));
    return kDispChangeSuccessful;
}

void PrimarySize(uint32_t *pcx, uint32_t *pcy)
{
    SDisplays &d = Displays();
    std::lock_guard<std::mutex> guard(d.lock);
    *pcx = *pcy = 0;
    if (d.monitors.empty())
        return;
    const SMode &mode = d.monitors[0].modes[d.monitors[0].iModeCurrent];
    *pcx = mode.width;
    *pcy = mode.height;
}

} // namespace disp
