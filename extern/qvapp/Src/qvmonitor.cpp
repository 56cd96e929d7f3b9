#include "extern/qvapp/Src/qvmonitor.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/display/display.h"
#include "extern/standin/dxgi/dxgi.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace qv {
namespace {

constexpr char kszChannel[] = "Render";
constexpr uint32_t kHzUnknownRefresh = 60;
constexpr size_t kcGdiMonitorMax = 16;
constexpr uint32_t kcxModeMin = 800;
constexpr uint32_t kcyModeMin = 600;
constexpr uint32_t kcxPlaceholder = 1920; // a screen that reports no size
constexpr uint32_t kcyPlaceholder = 1080;
constexpr uint32_t kHzRefreshMax = 500;
constexpr uint32_t kHzCapFloor = 25; // limits are offered only above this rate
constexpr uint32_t kaHzCommon[] = {60, 30};

// A monitor of the window system as the enumeration keeps it.
struct SGdiMonitor
{
    uintptr_t handle;
    disp::SMonitorInfo info;
    float physical; // width / height in millimetres
    float rounded;  // the physical aspect snapped to a common one
};

SGdiMonitor GdiMonitorOf(uintptr_t handle, const disp::SMonitorInfo &info)
{
    const float physical = float(std::max(info.widthMm, 1u)) / float(std::max(info.heightMm, 1u));
    return {handle, info, physical, QvMonitorImpl::RoundedAspect(physical)};
}

// How far the monitor's pixels are from square: (VERTSIZE x HORZRES) / (VERTRES x HORZSIZE),
// the products in integers, corrected by how far the physical aspect was snapped.
float PixelAspect(const SGdiMonitor &gdi)
{
    const int64_t cx = std::max(gdi.info.rcMonitor.right - gdi.info.rcMonitor.left, 1);
    const int64_t cy = std::max(gdi.info.rcMonitor.bottom - gdi.info.rcMonitor.top, 1);
    const int64_t num = int64_t(std::max(gdi.info.heightMm, 1u)) * cx;
    const int64_t den = cy * int64_t(std::max(gdi.info.widthMm, 1u));
    return float(num) / float(den) * (gdi.physical / gdi.rounded);
}

// "<n>: <friendly name>" when the output's monitor names itself through its display-configuration
// target, "<n>" when that name is empty, else the technical name.
std::string DisplayNameOf(uint32_t n, const std::string &deviceName, uint64_t luid, const std::string &technical)
{
    std::string id;
    if (!disp::GetDisplayDeviceInterfaceId(deviceName, &id))
        return technical;
    const size_t ich = id.find("UID");
    if (ich == std::string::npos)
        return technical;
    const std::string digits = id.substr(ich + 3, id.find('#', ich + 3) - (ich + 3));
    char *pend = nullptr;
    errno = 0;
    const unsigned long long target = std::strtoull(digits.c_str(), &pend, 0);
    if (digits.empty() || *pend != '\0' || errno == ERANGE || target > UINT32_MAX)
        return technical;
    std::string friendly;
    if (!disp::QueryTargetFriendlyName(luid, uint32_t(target), &friendly))
        return technical;
    return friendly.empty() ? std::to_string(n) : std::to_string(n) + ": " + friendly;
}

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

QvMonitorImpl::~QvMonitorImpl()
{
    if (m_pfactory)
        m_pfactory->Release();
}

float QvMonitorImpl::RoundedAspect(float physical)
{
    struct SSnap
    {
        float lo, hi, value;
    };
    static constexpr SSnap kaSnap[] = {{1.23f, 1.27f, 1.25f},
                                       {1.31f, 1.35f, 4.0f / 3.0f},
                                       {1.58f, 1.62f, 1.6f},
                                       {1.76f, 1.8f, 16.0f / 9.0f}};
    for (const SSnap &snap : kaSnap)
        if (physical >= snap.lo && physical <= snap.hi)
            return snap.value;
    return physical;
}

bool QvMonitorImpl::Init(dxgi::CFactory *pfactory)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fInitialized)
        return true;
    EnumerateLocked(pfactory);
    m_fInitialized = true;
    return true;
}

void QvMonitorImpl::Refresh(dxgi::CFactory *pfactory)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        EnumerateLocked(pfactory);
    }
    EnumerateDisplayModes();
}

void QvMonitorImpl::EnumerateLocked(dxgi::CFactory *pfactory)
{
    if (pfactory)
        pfactory->AddRef();
    if (m_pfactory)
        m_pfactory->Release();
    m_pfactory = pfactory;
    m_aAdapter.clear();
    m_aMonitor.clear();
    m_aLuid.clear();
    m_aAdapterInfo.clear();
    LogChannel(kszChannel, "Enumerating adapters:");
    for (uint32_t i = 0; pfactory; ++i) {
        d3d12::CAdapter *padapter = nullptr;
        const d3d12::HRESULT hr = pfactory->EnumAdapters1(i, &padapter);
        if (hr == d3d12::kErrNotFound)
            break;
        LogChannel(kszChannel, "\tAdapter %d:", int(i));
        if (hr != d3d12::kOk) {
            LogChannel(kszChannel, "Error calling EnumAdapters: %#x", uint32_t(hr));
            continue;
        }
        const d3d12::SAdapterDesc &desc = padapter->Desc();
        const std::string name =
            WideToMultiByte(desc.description.data(), int(desc.description.size()), kcpUtf8);
        const char *pszVendor =
            desc.vendorId == 0x1002 || desc.vendorId == 0x1022                              ? "AMD"
            : desc.vendorId == 0x10DE                                                       ? "nVidia"
            : desc.vendorId == 0x163C || desc.vendorId == 0x8086 || desc.vendorId == 0x8087 ? "Intel"
                                                                                            : "Unknown";
        LogChannel("Monitor", "\t\tDescription             : %s", name.c_str());
        LogChannel("Monitor", "\t\tVendor                  : %s (%04x)", pszVendor, desc.vendorId);
        LogChannel("Monitor", "\t\tDevice                  : %x", desc.deviceId);
        LogChannel("Monitor", "\t\tSub system              : %x", desc.subSysId);
        LogChannel("Monitor", "\t\tRevision                : %d", int(desc.revision));
        LogChannel("Monitor", "\t\tDedicated Video Memory  : %04d MB", int(desc.dedicatedVideoMemory >> 20));
        LogChannel("Monitor", "\t\tDedicated System Memory : %04d MB", int(desc.dedicatedSystemMemory >> 20));
        LogChannel("Monitor", "\t\tShared System Memory    : %04d MB", int(desc.sharedSystemMemory >> 20));
        LogChannel("Monitor", "%s", "");
        m_aAdapter.push_back(padapter);
    }
    // The window system's monitors, with their handles, physical sizes and aspects.
    LogChannel(kszChannel, "Enumerating monitors:");
    std::vector<SGdiMonitor> agdi;
    for (uint32_t i = 0; i < disp::MonitorCount() && agdi.size() < kcGdiMonitorMax; ++i) {
        const disp::HMonitor hmon = disp::MonitorHandle(i);
        disp::SMonitorInfo info;
        if (!disp::GetMonitorInfo(hmon, &info))
            continue;
        const SGdiMonitor gdi = GdiMonitorOf(reinterpret_cast<uintptr_t>(hmon), info);
        LogChannel(kszChannel, "\tMonitor %d: handle = %016lx, aspect = %1.2f, rounded aspect = %1.2f",
                   int(i), static_cast<unsigned long>(gdi.handle), double(gdi.physical), double(gdi.rounded));
        agdi.push_back(gdi);
    }
    LogChannel(kszChannel, "%s", "");
    for (uint32_t i = 0; i < m_aAdapter.size(); ++i) {
        d3d12::CAdapter *padapter = m_aAdapter[i];
        const std::string adapterName = WideToMultiByte(padapter->Desc().description.data(),
                                                        int(padapter->Desc().description.size()), kcpUtf8);
        for (uint32_t j = 0;; ++j) {
            dxgi::COutput output;
            const d3d12::HRESULT hr = pfactory->EnumOutputs(padapter, j, &output);
            if (hr == d3d12::kErrNotFound)
                break;
            if (hr != d3d12::kOk) {
                LogChannel(kszChannel, "Error calling EnumOutputs: %#x", uint32_t(hr));
                continue;
            }
            QvDisplayModeList monitor;
            monitor.hasOutput = true;
            monitor.hMonitor = output.hMonitor;
            monitor.deviceName = output.deviceName;
            monitor.adapter = padapter;
            char sz[512];
            std::snprintf(sz, sizeof(sz), "%i (%s(%i))", int(j + 1), adapterName.c_str(), int(i + 1));
            monitor.technicalName = sz;
            monitor.displayName = DisplayNameOf(j + 1, output.deviceName, padapter->Desc().luid, sz);
            monitor.deviceString = adapterName;
            const auto itGdi = std::find_if(agdi.begin(), agdi.end(), [&](const SGdiMonitor &gdi) {
                return gdi.handle == output.hMonitor;
            });
            if (!agdi.empty()) {
                const SGdiMonitor &gdi = itGdi != agdi.end() ? *itGdi : agdi.front();
                monitor.roundedAspect = gdi.rounded;
                monitor.pixelAspect = PixelAspect(gdi);
                monitor.desktopRect = RectOf(gdi.info.rcMonitor);
                monitor.workRect = RectOf(gdi.info.rcWork);
                LogChannel(kszChannel, "\tMonitor handle = %016lx, pixel aspect ratio = %1.2f",
                           static_cast<unsigned long>(monitor.hMonitor), double(monitor.pixelAspect));
            } else {
                uint32_t cx = 0, cy = 0;
                disp::PrimarySize(&cx, &cy);
                cx = cx ? cx : kcxPlaceholder;
                cy = cy ? cy : kcyPlaceholder;
                monitor.desktopRect = monitor.workRect = {0, 0, int32_t(cx), int32_t(cy)};
                monitor.roundedAspect = float(cx) / float(cy);
                monitor.pixelAspect = 1.0f;
                LogChannel(kszChannel, "\tFake monitor used (%dx%d), aspect ratio = %1.2f", int(cx), int(cy),
                           double(monitor.roundedAspect));
            }
            monitor.displayDeviceIndex = int32_t(j);
            m_aMonitor.push_back(std::move(monitor));
            AppendAdapterInfo(padapter->Desc().luid);
        }
    }
    if (m_aMonitor.empty()) {
        LogChannel(kszChannel, "No monitor found, creating one!");
        uint32_t cx = 0, cy = 0;
        disp::PrimarySize(&cx, &cy);
        QvDisplayModeList monitor = MakePlaceholder(cx ? cx : kcxPlaceholder, cy ? cy : kcyPlaceholder);
        monitor.modes.clear();
        m_aMonitor.push_back(std::move(monitor));
        AppendAdapterInfo(0);
    }
}

void QvMonitorImpl::AppendAdapterInfo(uint64_t luid)
{
    m_aLuid.push_back(luid);
    SQvStreamlineAdapterInfo info;
    info.deviceLUID = reinterpret_cast<const uint8_t *>(&m_aLuid.back());
    info.deviceLUIDSizeInBytes = sizeof(uint64_t);
    m_aAdapterInfo.push_back(info);
}

SQvStreamlineAdapterInfo QvMonitorImpl::AdapterInfoOfMonitor(uint32_t index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_aAdapterInfo.empty())
        return {};
    return m_aAdapterInfo[std::min<size_t>(index, m_aAdapterInfo.size() - 1)];
}

bool QvMonitorImpl::EnumerateDisplayModes()
{
    LogChannel(kszChannel, "Enumerating Display Modes:");
    for (QvDisplayModeList &monitor : m_aMonitor) {
        monitor.modes.clear();
        if (monitor.hasOutput) {
            dxgi::COutput output;
            output.hMonitor = monitor.hMonitor;
            output.deviceName = monitor.deviceName;
            std::vector<dxgi::SModeDesc> amode;
            output.GetDisplayModeList(d3d12::kFormatR8G8B8A8Srgb, &amode);
            const uint32_t cxDesktop = uint32_t(monitor.desktopRect.right - monitor.desktopRect.left);
            const uint32_t cyDesktop = uint32_t(monitor.desktopRect.bottom - monitor.desktopRect.top);
            for (const dxgi::SModeDesc &m : amode) {
                if (m.width < kcxModeMin || m.height < kcyModeMin)
                    continue;
                QvDisplayMode mode{};
                mode.width = m.width;
                mode.height = m.height;
                mode.refreshHz =
                    m.refreshDenominator
                        ? uint32_t(float(m.refreshNumerator) / float(m.refreshDenominator) + 0.5f)
                        : 0;
                mode.exclusiveKind = m.width > cxDesktop || m.height > cyDesktop ? 1 : 0;
                monitor.modes.push_back(mode);
            }
        }
        if (monitor.modes.empty()) {
            uint32_t cx = 0, cy = 0;
            disp::PrimarySize(&cx, &cy);
            QvDisplayMode mode{};
            mode.width = cx ? cx : kcxPlaceholder;
            mode.height = cy ? cy : kcyPlaceholder;
            mode.refreshHz = kHzUnknownRefresh;
            monitor.modes.push_back(mode);
        }
    }
    ReadColorCapabilities();
    LogChannel(kszChannel, "%s", "");
    return true;
}

namespace {

// Colour spaces 0 to 19 by name; the PQ (ST 2084) ones count as HDR.
constexpr const char *kaszColorSpace[] = {
    "DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709",
    "DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709",
    "DXGI_COLOR_SPACE_RGB_STUDIO_G22_NONE_P709",
    "DXGI_COLOR_SPACE_RGB_STUDIO_G22_NONE_P2020",
    "DXGI_COLOR_SPACE_RESERVED",
    "DXGI_COLOR_SPACE_YCBCR_FULL_G22_NONE_P709_X601",
    "DXGI_COLOR_SPACE_YCBCR_STUDIO_G22_LEFT_P601",
    "DXGI_COLOR_SPACE_YCBCR_FULL_G22_LEFT_P601",
    "DXGI_COLOR_SPACE_YCBCR_STUDIO_G22_LEFT_P709",
    "DXGI_COLOR_SPACE_YCBCR_FULL_G22_LEFT_P709",
    "DXGI_COLOR_SPACE_YCBCR_STUDIO_G22_LEFT_P2020",
    "DXGI_COLOR_SPACE_YCBCR_FULL_G22_LEFT_P2020",
    "DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020",
    "DXGI_COLOR_SPACE_YCBCR_STUDIO_G2084_LEFT_P2020",
    "DXGI_COLOR_SPACE_RGB_STUDIO_G2084_NONE_P2020",
    "DXGI_COLOR_SPACE_YCBCR_STUDIO_G22_TOPLEFT_P2020",
    "DXGI_COLOR_SPACE_YCBCR_STUDIO_G2084_TOPLEFT_P2020",
    "DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P2020",
    "DXGI_COLOR_SPACE_YCBCR_STUDIO_GHLG_TOPLEFT_P2020",
    "DXGI_COLOR_SPACE_YCBCR_FULL_GHLG_TOPLEFT_P2020",
};

bool FHdrColorSpace(uint32_t colorSpace)
{
    return colorSpace == 12 || colorSpace == 13 || colorSpace == 14 || colorSpace == 16;
}

bool FSameMode(const QvDisplayMode &a, const QvDisplayMode &b)
{
    return a.width == b.width && a.height == b.height && a.refreshHz == b.refreshHz &&
           (a.isGrid != 0) == (b.isGrid != 0) && a.stereo == b.stereo && a.exclusiveKind == b.exclusiveKind &&
           a.hdr == b.hdr;
}

} // namespace

void QvMonitorImpl::ReadColorCapabilities()
{
    for (QvDisplayModeList &monitor : m_aMonitor) {
        dxgi::COutput output;
        output.hMonitor = monitor.hMonitor;
        output.deviceName = monitor.deviceName;
        dxgi::COutput::SDesc1 desc{};
        if (!monitor.hasOutput || output.GetDesc1(&desc) != d3d12::kOk) {
            LogChannel(kszChannel, "***** DXGI 1.6 Not Available *****");
            continue;
        }
        const bool fKnown = desc.colorSpace < std::size(kaszColorSpace);
        monitor.hdrSupported = fKnown && FHdrColorSpace(desc.colorSpace);
        const float aprimaries[8] = {desc.redPrimary[0],   desc.redPrimary[1],  desc.greenPrimary[0],
                                     desc.greenPrimary[1], desc.bluePrimary[0], desc.bluePrimary[1],
                                     desc.whitePoint[0],   desc.whitePoint[1]};
        std::copy(std::begin(aprimaries), std::end(aprimaries), monitor.primaries);
        monitor.minLuminance = desc.minLuminance;
        monitor.maxLuminance = desc.maxLuminance;
        monitor.maxFullFrameLuminance = desc.maxFullFrameLuminance;
        monitor.colorSpace = int32_t(desc.colorSpace);
        if (monitor.hdrSupported) {
            const size_t cBefore = monitor.modes.size();
            for (size_t i = 0; i < cBefore; ++i) {
                QvDisplayMode twin = monitor.modes[i];
                twin.hdr = true;
                if (std::none_of(monitor.modes.begin(), monitor.modes.end(),
                                 [&](const QvDisplayMode &m) { return FSameMode(m, twin); }))
                    monitor.modes.push_back(twin);
            }
        }
        const QvRect &rc = monitor.desktopRect;
        LogChannel(kszChannel, "\tMonitor '%s' (%016lx): rect(%d %d %d %d)", monitor.technicalName.c_str(),
                   static_cast<unsigned long>(monitor.hMonitor), rc.left, rc.top, rc.right, rc.bottom);
        for (size_t i = 0; i < monitor.modes.size(); ++i) {
            const QvDisplayMode &m = monitor.modes[i];
            if (m.isGrid)
                LogChannel(
                    kszChannel,
                    "\t\t- Mode %2d : %4d x %4d @ %3d Hz, stereo = %d, hdr = %i, MM = %d, px = %d, py = %d, "
                    "pw = %d, ph = %d exclusive = %d",
                    int(i), int(m.width), int(m.height), int(m.refreshHz), m.stereo, int(m.hdr),
                    int(m.isGrid), m.primaryX, m.primaryY, m.primaryWidth, m.primaryHeight, m.exclusiveKind);
            else
                LogChannel(kszChannel,
                           "\t\t- Mode %2d : %4d x %4d @ %3d Hz, stereo = %d, hdr = %i exclusive = %d",
                           int(i), int(m.width), int(m.height), int(m.refreshHz), m.stereo, int(m.hdr),
                           m.exclusiveKind);
        }
        LogChannel(kszChannel, "***** Additional Monitor Output Info *****");
        LogChannel(kszChannel, "\t\tBitsPerColor: %u", desc.bitsPerColor);
        LogChannel(kszChannel, "\t\tPrimaries: R=%.4f;%.4f  G=%.4f;%.4f  B=%.4f;%.4f  White-Point=%.4f;%.4f",
                   double(aprimaries[0]), double(aprimaries[1]), double(aprimaries[2]), double(aprimaries[3]),
                   double(aprimaries[4]), double(aprimaries[5]), double(aprimaries[6]),
                   double(aprimaries[7]));
        LogChannel(kszChannel, "\t\tHDR: %s (Color Space: %s)", monitor.hdrSupported ? "Yes" : "No",
                   fKnown ? kaszColorSpace[desc.colorSpace] : "UNKNOWN");
        LogChannel(kszChannel, "\t\tLuminance: Min=%.4f Max=%.4f MaxFullFrame=%.4f",
                   double(desc.minLuminance), double(desc.maxLuminance), double(desc.maxFullFrameLuminance));
        LogChannel(kszChannel, "******************************************");
    }
}

QvDisplayModeList *QvMonitorImpl::PMonitor(uint32_t index)
{
    if (m_aMonitor.empty())
        return nullptr;
    return &m_aMonitor[std::min<size_t>(index, m_aMonitor.size() - 1)];
}

d3d12::CAdapter *QvMonitorImpl::PAdapterOfMonitor(uint32_t index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return index < m_aMonitor.size() ? m_aMonitor[index].adapter : nullptr;
}

uint32_t QvMonitorImpl::AdapterIndexOfMonitor(uint32_t index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (index >= m_aMonitor.size())
        return uint32_t(m_aAdapter.size());
    const auto it = std::find(m_aAdapter.begin(), m_aAdapter.end(), m_aMonitor[index].adapter);
    return uint32_t(it - m_aAdapter.begin());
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
        monitor.displayName = DisplayNameOf(i + 1, info.name, 0, info.name);
        monitor.technicalName = monitor.deviceString = info.name;
        monitor.desktopRect = RectOf(info.rcMonitor);
        monitor.workRect = RectOf(info.rcWork);
        const SGdiMonitor gdi = GdiMonitorOf(monitor.hMonitor, info);
        monitor.roundedAspect = gdi.rounded;
        monitor.pixelAspect = PixelAspect(gdi);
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
