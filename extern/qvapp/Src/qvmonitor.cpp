#include "extern/qvapp/Src/qvmonitor.h"

#include "extern/standin/display/display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv {
namespace {

constexpr uint32_t kHzUnknownRefresh = 60;
constexpr uint32_t kHzRefreshMax = 500;
constexpr uint32_t kHzCapFloor = 25; // limits are offered only above this rate
constexpr uint32_t kaHzCommon[] = {60, 30};

// The stereo, kind and grid rules shared by the mode lists.
bool FModeAllowed(const QvDisplayMode &mode, bool filterStereo, bool stereo, bool includeGrid, int useKind)
{
    if (filterStereo && (mode.stereo != 0) != stereo)
        return false;
    if ((useKind == 2 && mode.exclusiveKind == 1) || (useKind == 1 && mode.exclusiveKind == 2))
        return false;
    return includeGrid || !mode.isGrid;
}

uint32_t Distance(uint32_t a, uint32_t b)
{
    return a > b ? a - b : b - a;
}

uint32_t RefreshHz(const disp::SMode &mode)
{
    return mode.refreshDenominator
               ? uint32_t(std::lround(double(mode.refreshNumerator) / mode.refreshDenominator))
               : 0;
}

QvRect RectOf(const disp::SRect &rc)
{
    return {rc.left, rc.top, rc.right, rc.bottom};
}

} // namespace

bool QvDisplayMode::Less(const QvDisplayMode &a, const QvDisplayMode &b)
{
    if ((a.isGrid != 0) != (b.isGrid != 0))
        return a.isGrid == 0;
    if (a.width != b.width)
        return a.width < b.width;
    return a.height < b.height;
}

bool QvMonitorImpl::Enumerate()
{
    m_aMonitor = ReadDisplayOutputs();
    return !m_aMonitor.empty();
}

QvDisplayModeList *QvMonitorImpl::PMonitor(uint32_t index)
{
    if (m_aMonitor.empty())
        return nullptr;
    return &m_aMonitor[std::min<size_t>(index, m_aMonitor.size() - 1)];
}

std::vector<QvDisplayModeList> QvMonitorImpl::ReadDisplayOutputs()
{
    std::vector<QvDisplayModeList> aMonitor;
    for (uint32_t i = 0; i < disp::MonitorCount(); ++i) {
        disp::SMonitorDesc desc;
        disp::SMonitorInfo info;
        const disp::HMonitor hmon = disp::MonitorHandle(i);
        if (!disp::GetMonitorDesc(i, &desc) || !disp::GetMonitorInfo(hmon, &info))
            continue; // the layout changed under us
        QvDisplayModeList monitor;
        monitor.hMonitor = reinterpret_cast<uintptr_t>(hmon);
        monitor.displayName = std::to_string(i + 1) + ": " + info.name;
        monitor.technicalName = monitor.deviceString = info.name;
        monitor.desktopRect = RectOf(info.rcMonitor);
        monitor.workRect = RectOf(info.rcWork);
        const int32_t cy = info.rcMonitor.bottom - info.rcMonitor.top;
        monitor.roundedAspect = cy ? float(info.rcMonitor.right - info.rcMonitor.left) / float(cy) : 1.0f;
        monitor.hdrSupported = desc.hdrSupported;
        monitor.maxLuminance = monitor.maxFullFrameLuminance = desc.maxLuminance;
        for (const disp::SMode &m : desc.modes) {
            QvDisplayMode mode{};
            mode.width = m.width;
            mode.height = m.height;
            mode.refreshHz = RefreshHz(m);
            mode.stereo = m.stereo ? 3 : 0;
            mode.hdr = m.hdr;
            mode.primaryAspect = m.height ? float(m.width) / float(m.height) : 1.0f;
            monitor.modes.push_back(mode);
        }
        aMonitor.push_back(std::move(monitor));
    }
    return aMonitor;
}

IQvMonitor *NewMonitor()
{
    return new QvMonitorImpl;
}

QvDisplayModeList QvMonitorImpl::MakePlaceholder(uint32_t cxScreen, uint32_t cyScreen)
{
    QvDisplayModeList monitor;
    monitor.displayName = monitor.technicalName = monitor.deviceString = "Monitor";
    monitor.desktopRect = monitor.workRect = {0, 0, int32_t(cxScreen), int32_t(cyScreen)};
    monitor.roundedAspect = cyScreen ? float(cxScreen) / float(cyScreen) : 1.0f;
    QvDisplayMode mode{};
    mode.width = cxScreen;
    mode.height = cyScreen;
    mode.refreshHz = kHzUnknownRefresh;
    monitor.modes.push_back(mode);
    return monitor;
}

std::vector<QvDisplayMode> QvMonitorImpl::BuildModeList(const QvDisplayModeList &monitor, bool filterStereo,
                                                        bool stereo, bool includeGrid, int useKind)
{
    std::vector<QvDisplayMode> out;
    for (const QvDisplayMode &mode : monitor.modes) {
        if (!FModeAllowed(mode, filterStereo, stereo, includeGrid, useKind))
            continue;
        const bool fSeen = std::any_of(out.begin(), out.end(), [&](const QvDisplayMode &kept) {
            return kept.width == mode.width && kept.height == mode.height;
        });
        if (!fSeen)
            out.push_back(mode);
    }
    std::stable_sort(out.begin(), out.end(), QvDisplayMode::Less);
    return out;
}

std::vector<QvDisplayMode> QvMonitorImpl::FilterModes(const QvDisplayModeList &monitor, uint32_t width,
                                                      uint32_t height, bool filterStereo, bool stereo,
                                                      int useKind, bool hdr)
{
    std::vector<QvDisplayMode> out;
    for (const QvDisplayMode &mode : monitor.modes)
        if (mode.width == width && mode.height == height && mode.hdr == hdr &&
            FModeAllowed(mode, filterStereo, stereo, true, useKind))
            out.push_back(mode);
    std::stable_sort(out.begin(), out.end(), QvDisplayMode::Less);
    return out;
}

bool QvMonitorImpl::FindMode(const QvDisplayModeList &monitor, QvDisplayMode *pMode, uint32_t width,
                             uint32_t height, uint32_t refreshHz, bool stereo, bool exclusive, bool hdr)
{
    for (const QvDisplayMode &mode : monitor.modes) {
        const bool fStereo = mode.stereo == 3 || mode.stereo == 4;
        const bool fKindOk = exclusive ? mode.exclusiveKind != 2 : mode.exclusiveKind != 1;
        if (mode.width == width && mode.height == height && mode.refreshHz == refreshHz && mode.hdr == hdr &&
            fStereo == stereo && fKindOk) {
            *pMode = mode;
            return true;
        }
    }
    *pMode = QvDisplayMode{};
    return false;
}

int QvMonitorImpl::NearestModeIndex(const std::vector<QvDisplayMode> &modes, uint32_t width, uint32_t height)
{
    // Nearest by a distance among the modes a filter admits; the later one wins a tie.
    auto nearest = [&](auto fAdmit, auto distance) {
        int iBest = -1;
        uint64_t best = 0;
        for (int i = 0; i < int(modes.size()); ++i) {
            if (!fAdmit(modes[i]))
                continue;
            const uint64_t d = distance(modes[i]);
            if (iBest < 0 || d <= best) {
                iBest = i;
                best = d;
            }
        }
        return iBest;
    };
    int i = nearest([&](const QvDisplayMode &m) { return m.width == width; },
                    [&](const QvDisplayMode &m) { return Distance(m.height, height); });
    if (i < 0)
        i = nearest([&](const QvDisplayMode &m) { return m.height == height; },
                    [&](const QvDisplayMode &m) { return Distance(m.width, width); });
    if (i < 0) {
        const uint64_t area = uint64_t(width) * height;
        i = nearest([](const QvDisplayMode &) { return true; },
                    [&](const QvDisplayMode &m) {
                        const uint64_t a = uint64_t(m.width) * m.height;
                        return a > area ? a - area : area - a;
                    });
    }
    return i;
}

std::set<uint32_t> QvMonitorImpl::FrameRateCaps(QvDisplayModeList *pMonitor, uint32_t rate, bool addCommon)
{
    if (rate == 0)
        rate = QvMonitorRefreshRate(pMonitor);
    std::set<uint32_t> caps = {0, rate};
    uint32_t c = rate / 2;
    while (c > kHzCapFloor) {
        caps.insert(c);
        c /= 2;
    }
    for (uint32_t k = 1; c > 0 && rate > k * c && rate - k * c > kHzCapFloor; ++k)
        caps.insert(rate - k * c);
    if (addCommon)
        for (uint32_t hz : kaHzCommon)
            if (hz < rate)
                caps.insert(hz);
    return caps;
}

uint32_t QvMonitorImpl::NearestFrameRateCap(QvDisplayModeList *pMonitor, uint32_t wanted, uint32_t rate,
                                            bool addCommon)
{
    const std::set<uint32_t> caps = FrameRateCaps(pMonitor, rate, addCommon);
    if (caps.count(wanted))
        return wanted;
    uint32_t best = *caps.begin();
    for (uint32_t hz : caps)
        if (Distance(hz, wanted) < Distance(best, wanted))
            best = hz; // ascending order keeps the smaller on a tie
    return best;
}

uint32_t QvMonitorRefreshRate(QvDisplayModeList *pMonitor)
{
    if (pMonitor->refreshCache <= 0) {
        disp::SMode mode{};
        const bool fRead =
            pMonitor->hMonitor &&
            disp::GetCurrentMode(reinterpret_cast<disp::HMonitor>(pMonitor->hMonitor), &mode) &&
            RefreshHz(mode) > 0;
        pMonitor->refreshCache = int32_t(fRead ? RefreshHz(mode) : kHzUnknownRefresh);
    }
    return std::min(uint32_t(pMonitor->refreshCache), kHzRefreshMax);
}

} // namespace qv
