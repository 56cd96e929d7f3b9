#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvswapchain.h"

#include <algorithm>
#include <cmath>

// The sizes of the swap-chain service: back buffer, display viewport with its bars, output and
// render sizes and the Surround tiles, as pure functions of a configuration and a monitor record.
namespace qv {
namespace {

constexpr float kAspectTolerance = 0.001f;
constexpr float kGammaExponentTop = 0.8f;
constexpr float kGammaExponentBottom = 2.0f;

uint32_t GridRows(const QvDisplayMode &m)
{
    return m.isGrid && m.primaryHeight > 0
               ? std::max(uint32_t(float(m.totalHeight) / float(m.primaryHeight) + 0.5f), 1u)
               : 1;
}

uint32_t GridColumns(const QvDisplayMode &m)
{
    return m.isGrid && m.primaryWidth > 0
               ? std::max(uint32_t(float(m.totalWidth) / float(m.primaryWidth) + 0.5f), 1u)
               : 1;
}

uint32_t Align8(uint32_t v)
{
    return (v + 7) & ~7u;
}

} // namespace

float ForcedAspect(int32_t code)
{
    switch (code) {
    case 1:
        return 4.0f / 3.0f;
    case 2:
        return 1.25f;
    case 4:
        return 1.6f;
    case 5:
        return 7.0f / 3.0f;
    case 6:
        return 32.0f / 9.0f;
    default:
        return 16.0f / 9.0f;
    }
}

float GammaExponent(float power)
{
    const float t = 2.0f * std::min(std::max(power, 0.0f), 1.0f) - 1.0f;
    return t >= 0.0f ? t * kGammaExponentTop + (1.0f - t) : -t * kGammaExponentBottom + (1.0f + t);
}

void ComputeSurfaceLayout(const SQvGraphicsConfig &c, const QvDisplayModeList &monitor,
                          QvSurfaceLayout *pLayout)
{
    QvSurfaceLayout &l = *pLayout;
    const bool fExclusive = FIsExclusiveFullscreen(c);
    const bool fBorderless = FFirstByteOnlyOn(c);
    const int32_t cxDesktop = monitor.desktopRect.right - monitor.desktopRect.left;
    const int32_t cyDesktop = monitor.desktopRect.bottom - monitor.desktopRect.top;

    // Back buffer. A zero size would reach the divisions below: every input is at least 1.
    uint32_t W = c.WindowWidth, H = c.WindowHeight;
    if (fExclusive) {
        W = c.FullscreenWidth;
        H = c.FullscreenHeight;
    } else if (fBorderless) {
        W = uint32_t(std::max(cxDesktop, 0));
        H = uint32_t(std::max(cyDesktop, 0));
    }
    W = std::max(W, 1u);
    H = std::max(H, 1u);
    const float P = monitor.pixelAspect > 0.0f ? monitor.pixelAspect : 1.0f;
    const float A = c.Fullscreen ? monitor.roundedAspect * P : P * float(W) / float(H);
    l.backBuffer = QvSurfaceRect{0, 0, W, H, 0, 0, 0, 0, A, A, A};

    uint32_t Wt = W, Ht = H;
    if (fBorderless) {
        Wt = c.FullscreenWidth;
        Ht = c.FullscreenHeight;
    }
    const QvDisplayMode *pfirstGrid = nullptr;
    const QvDisplayMode *pgridMatch = nullptr;
    for (const QvDisplayMode &m : monitor.modes) {
        if (!m.isGrid)
            continue;
        if (!pfirstGrid)
            pfirstGrid = &m;
        if (!pgridMatch && m.width == Wt && m.height == Ht)
            pgridMatch = &m;
    }
    l.hasGrid = pfirstGrid != nullptr;
    l.gridMatch = pgridMatch != nullptr;

    // Display viewport.
    QvSurfaceRect vp = l.backBuffer;
    if (c.Fullscreen && l.hasGrid && !l.gridMatch) {
        if (fExclusive) {
            vp.aspect = P * pfirstGrid->primaryAspect;
        } else {
            uint32_t cols = GridColumns(*pfirstGrid);
            uint32_t rows = GridRows(*pfirstGrid);
            if (!pfirstGrid->primaryWidth || !pfirstGrid->primaryHeight) {
                LogChannel("QvSwapChainImpl", "Assertion failed: gridX && gridY (%s)",
                           "extern\\qvapp\\Src\\QvSwapChain");
                cols = rows = 1;
            }
            const int32_t DW = cxDesktop, DH = cyDesktop;
            vp.x = (DW / int32_t(cols)) * int32_t(cols / 2);
            vp.y = DH - DH / int32_t(rows) - DH % int32_t(rows);
            vp.width = uint32_t(std::max(DW / int32_t(cols), 1));
            vp.height = uint32_t(std::max(DH / int32_t(rows), 1));
            vp.aspect = monitor.roundedAspect * float(rows) / float(cols);
        }
        vp.minAspect = kAspectMinWindowed;
        vp.maxAspect = kAspectMaxGrid;
    } else {
        vp.minAspect = c.Fullscreen ? kAspectMinFullscreen : kAspectMinWindowed;
        vp.maxAspect = kAspectMax;
        if (l.hasGrid && l.gridMatch)
            vp.maxAspect = float(GridColumns(*pgridMatch)) / float(GridRows(*pgridMatch)) * vp.maxAspect;
    }
    if (c.AspectRatio != 0.0f)
        vp.aspect = c.AspectRatio;
    if (int32_t(c.ForcedAspectRatio) >= 1) {
        const float g = ForcedAspect(int32_t(c.ForcedAspectRatio));
        vp.minAspect = std::max(vp.minAspect, g);
        vp.maxAspect = std::min(vp.maxAspect, g);
    }
    // An "AspectRatio" far from the rectangle's own would make the excess negative and grow the
    // rectangle past the back buffer: the excess is never below 0.
    if (vp.minAspect - vp.aspect > kAspectTolerance) {
        const float e = std::max(0.0f, float(vp.height) - float(vp.width) / (vp.minAspect * (1.0f / P)));
        vp.y += std::max(0, int32_t(e * 0.5f));
        vp.height = uint32_t(std::max(int64_t(vp.height) - int64_t(std::floor(e)), int64_t(1)));
        vp.aspect = vp.minAspect;
    } else if (vp.aspect - vp.maxAspect > kAspectTolerance) {
        const float e = std::max(0.0f, float(vp.width) - vp.maxAspect * (1.0f / P) * float(vp.height));
        vp.x += std::max(0, int32_t(e * 0.5f));
        vp.width = uint32_t(std::max(int64_t(vp.width) - int64_t(std::floor(e)), int64_t(1)));
        vp.aspect = vp.maxAspect;
    }
    l.displayViewport = vp;

    // Output and render sizes.
    uint32_t Wo = vp.width, Ho = vp.height;
    if (c.Fullscreen && c.StereoMode == kStereoSideBySide)
        Wo /= 2;
    if (fBorderless) {
        Wo = uint32_t(float(c.FullscreenWidth) * float(Wo) / float(W));
        Ho = uint32_t(float(c.FullscreenHeight) * float(Ho) / float(H));
    }
    Wo = std::max(Wo, 1u);
    Ho = std::max(Ho, 1u);
    const float aspectOut = c.StereoMode == kStereoVr ? float(Wo) / float(Ho) : vp.aspect;
    l.outputSize = QvSurfaceRect{0, 0, Wo, Ho, 0, 0, 0, 0, aspectOut, kAspectMinFullscreen, kAspectMax};
    // The upscaler service is absent: the render size is the output size, without a range.
    l.renderSize = QvSurfaceRect{0,  0,  Align8(Wo), Align8(Ho),           Wo,        Ho,
                                 Wo, Ho, aspectOut,  kAspectMinFullscreen, kAspectMax};

    // Tiles.
    l.sourceTiles.clear();
    l.displayTiles.clear();
    uint32_t cols = 1, rows = 1;
    float tileAspect = vp.aspect;
    float tileMin = vp.minAspect, tileMax = vp.maxAspect;
    float sourceAspect = vp.aspect;
    if (c.Fullscreen && l.gridMatch) {
        QvDisplayMode mode{};
        if (QvMonitorImpl::FindMode(monitor, &mode, Wo, Ho, GetEffectiveRefreshRate(c),
                                    c.StereoMode == kStereoVendor, fExclusive, c.HDR)) {
            cols = GridColumns(mode);
            rows = GridRows(mode);
            tileAspect = tileMin = tileMax = sourceAspect = mode.primaryAspect;
        }
    }
    const float sx = float(Wo) / float(vp.width);
    const float sy = float(Ho) / float(vp.height);
    l.primaryTile = 0;
    uint32_t y = 0;
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t tileH = (vp.height - y) / (rows - i);
        uint32_t x = 0;
        for (uint32_t j = 0; j < cols; ++j) {
            const uint32_t tileW = (vp.width - x) / (cols - j);
            if (i == rows / 2 && j == cols / 2)
                l.primaryTile = uint32_t(l.displayTiles.size());
            l.displayTiles.push_back(QvSurfaceRect{vp.x + int32_t(x), vp.y + int32_t(y), tileW, tileH, 0, 0,
                                                   0, 0, tileAspect, tileMin, tileMax});
            l.sourceTiles.push_back(QvSurfaceRect{int32_t(float(x) * sx), int32_t(float(y) * sy),
                                                  uint32_t(float(tileW) * sx), uint32_t(float(tileH) * sy), 0,
                                                  0, 0, 0, sourceAspect, sourceAspect, sourceAspect});
            x += tileW;
        }
        y += tileH;
    }
}

} // namespace qv
