#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/d3d12/d3d12.h"

#include <cmath>
#include <sys/sysinfo.h>

namespace qv {
namespace {

constexpr float kAspect16x9 = 16.0f / 9.0f;
constexpr float kHeightOf16x9 = 0.5625f;
constexpr uint64_t kcbMiB = 1 << 20;

} // namespace

uint32_t QvAppImpl::MonitorCount()
{
    IQvMonitor *pmonitors = GetMonitor();
    return pmonitors ? pmonitors->MonitorCount() : 0;
}

const char *QvAppImpl::PszMonitorName(uint32_t index)
{
    IQvMonitor *pmonitors = GetMonitor();
    if (!pmonitors || index >= pmonitors->MonitorCount())
        return nullptr;
    const QvDisplayModeList *pmonitor = pmonitors->PMonitor(index);
    return pmonitor ? pmonitor->displayName.c_str() : nullptr;
}

void QvAppImpl::FitViewport(SQvViewport *pOut, const SQvViewport &in)
{
    *pOut = in;
    const float cx = float(in.width);
    const float cy = float(in.height);
    if (cx <= 0.0f || cy <= 0.0f || in.aspect <= 0.0f)
        return;
    const float s = cx / (cy * in.aspect);
    const float cyScaled = cy * s;
    float y = float(in.y) * s;
    const float aspect = cx / cyScaled;
    float x = float(in.x);
    float width = cx;
    float height = cyScaled;
    if (aspect < kAspect16x9) {
        height = cx * kHeightOf16x9;
        y += (cyScaled - height) * 0.5f;
    } else if (aspect > kAspect16x9) {
        width = cyScaled * kAspect16x9;
        x += (cx - width) * 0.5f;
    }
    pOut->x = int32_t(std::ceil(x));
    pOut->y = int32_t(std::ceil(y / s));
    pOut->width = uint32_t(std::ceil(width));
    pOut->height = uint32_t(std::ceil(height / s));
    pOut->aspect = aspect;
}

bool QvAppImpl::FWindowHasFocus()
{
    IQvGameWindow *pwindow = GetGameWindow();
    return pwindow && pwindow->FHasFocus();
}

bool QvAppImpl::FFormatSupported(uint32_t, uint32_t)
{
    IQvD3D *pd3d = GetD3D();
    return pd3d && pd3d->PD3D12Device() != nullptr;
}

void *QvAppImpl::PWindowHandle()
{
    IQvGameWindow *pwindow = FServicesCreated() ? GetGameWindow() : nullptr;
    return pwindow ? static_cast<void *>(pwindow->PWindowHandle()) : nullptr;
}

void QvAppImpl::GetMonitorGrid(uint32_t *pcColumn, uint32_t *pcRow)
{
    *pcColumn = 1;
    *pcRow = 1;
    IQvMonitor *pmonitors = GetMonitor();
    const QvDisplayModeList *pmonitor = pmonitors && m_config.Monitor < pmonitors->MonitorCount()
                                            ? pmonitors->PMonitor(m_config.Monitor)
                                            : nullptr;
    QvDisplayMode mode{};
    if (!pmonitor ||
        !QvMonitorImpl::FindMode(*pmonitor, &mode, m_config.FullscreenWidth, m_config.FullscreenHeight,
                                 m_config.RefreshRate, m_config.StereoMode == kStereoVendor,
                                 FIsExclusiveFullscreen(m_config), m_config.HDR))
        return;
    if (mode.isGrid && mode.primaryWidth > 0 && mode.primaryHeight > 0) {
        *pcColumn = std::max<uint32_t>(1, mode.totalWidth / uint32_t(mode.primaryWidth));
        *pcRow = std::max<uint32_t>(1, mode.totalHeight / uint32_t(mode.primaryHeight));
    }
}

int32_t QvAppImpl::ScaleByShadowQuality(int32_t value)
{
    static constexpr float kaScale[] = {0.25f, 0.5f, 1.0f, 1.3f};
    const float scale = m_config.ShadowQuality < std::size(kaScale) ? kaScale[m_config.ShadowQuality] : 1.0f;
    return int32_t(float(value) * scale + 0.5f);
}

int32_t QvAppImpl::AnisotropyLevel(int32_t defaultLevel)
{
    switch (m_config.TextureFiltering) {
    case 0:
        return 1;
    case 2:
        return 4;
    case 3:
        return 8;
    case 4:
        return 16;
    default:
        return defaultLevel;
    }
}

const SQvSwapChainState *QvAppImpl::PSwapChainState()
{
    // The swap chain's state record joins with the swap-chain service.
    return nullptr;
}

int32_t QvAppImpl::MultiGpuCount()
{
    IQvD3D *pd3d = GetD3D();
    if (pd3d && pd3d->FIsD3D12())
        return int32_t(pd3d->NodeCount());
    // Without the vendors' multi-GPU libraries there is one GPU.
    return 1;
}

uint64_t QvAppImpl::InstalledMemoryMB()
{
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0)
        return 0;
    return uint64_t(info.totalram) * (info.mem_unit ? info.mem_unit : 1) / kcbMiB;
}

uint64_t QvAppImpl::VideoMemoryMB()
{
    d3d12::SAdapterDesc desc;
    const d3d12::CAdapter *padapter = PAdapterOfMonitor(m_config.Monitor);
    if (!padapter || padapter->GetDesc1(&desc) != d3d12::kOk)
        return 0;
    return desc.dedicatedVideoMemory / kcbMiB;
}

} // namespace qv
