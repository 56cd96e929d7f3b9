#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvpcoptions_access.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvservices.h"

#include <limits>
#include <set>

namespace qv::pcopt {
namespace {

constexpr int32_t kWindowed = 0;
constexpr int32_t kExclusive = 2;
constexpr uint32_t kFrameGenDlssOnly = 2;
constexpr uint32_t kStereoModeFrameSequential = 2;
constexpr uint32_t kHzListEnd = 500; // the target list stops after the first target above this
constexpr int kModeClassExclusive = 1;
constexpr int kModeClassShared = 2;

// HDR sliders: nits on the raw scale 0..10000.
constexpr float kMaxNitsLow = 200.0f;
constexpr float kMaxNitsHigh = 1500.0f;
constexpr float kMaxNitsPerRaw = 0.13f;
constexpr float kMaxNitsOffset = 200.013f;
constexpr float kMaxNitsRawPerNit = 7.6923075f;
constexpr float kMaxNitsStep = 13.0f;
constexpr float kPaperWhiteLow = 10.0f;
constexpr float kPaperWhitePerRaw = 0.099f;
constexpr float kPaperWhiteOffset = 10.0099f;
constexpr float kPaperWhiteRawPerNit = 10.10101f;
constexpr float kPaperWhiteStep = 5.0f;
constexpr int32_t kHdrRawMax = 10000;

// The monitor the record names, from a private copy of the machine's answers; the placeholder
// of the first monitor when the index is out of range.
QvDisplayModeList MonitorOf(const SQvGraphicsConfig &config, const SQvGraphicsCaps &caps)
{
    if (config.Monitor < caps.aMonitor.size())
        return caps.aMonitor[config.Monitor];
    return caps.aMonitor.empty() ? QvDisplayModeList{} : caps.aMonitor.front();
}

std::vector<QvDisplayMode> ResolutionModes(const SQvGraphicsConfig &config)
{
    const SQvGraphicsCaps caps = GatherGraphicsCaps();
    const QvDisplayModeList monitor = MonitorOf(config, caps);
    return QvMonitorImpl::BuildModeList(monitor, true, false, true,
                                        config.ExclusiveFullscreen ? kModeClassExclusive : kModeClassShared);
}

// The distinct refresh rates of the configured size, ascending.
std::set<uint32_t> RefreshRates(const SQvGraphicsConfig &config, QvDisplayModeList *pMonitor)
{
    const bool fStereo = config.StereoMode == kStereoModeFrameSequential && !config.DirectX12;
    std::set<uint32_t> rates;
    for (const QvDisplayMode &mode : QvMonitorImpl::FilterModes(
             *pMonitor, config.FullscreenWidth, config.FullscreenHeight, true, fStereo, 0, config.HDR))
        rates.insert(mode.refreshHz);
    return rates;
}

// The frame-rate targets offered, ascending, and the record's target snapped to them.
std::vector<uint32_t> DrsTargets(const SQvGraphicsConfig &config, uint32_t *pSnapped)
{
    const SQvGraphicsCaps caps = GatherGraphicsCaps();
    QvDisplayModeList monitor = MonitorOf(config, caps);
    const uint32_t rate = config.Fullscreen && config.ExclusiveFullscreen ? config.RefreshRate : 0;
    if (pSnapped)
        *pSnapped =
            QvMonitorImpl::NearestFrameRateCap(&monitor, config.DynamicResolutionTargetFPS, rate, true);
    std::vector<uint32_t> targets;
    for (uint32_t hz : QvMonitorImpl::FrameRateCaps(&monitor, rate, true)) {
        targets.push_back(hz);
        if (hz > kHzListEnd)
            break;
    }
    return targets;
}

bool FMonitorHdrCapable(uint32_t index)
{
    const SQvGraphicsCaps caps = GatherGraphicsCaps();
    return index < caps.aMonitor.size() && caps.aMonitor[index].hdrSupported;
}

uint32_t Distance(uint32_t a, uint32_t b)
{
    return a > b ? a - b : b - a;
}

} // namespace

void WindowModeChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    AddTexts(pChoices,
             {"PCDisplaySettings_Windowed", "PCDisplaySettings_Fullscreen",
              "PCDisplaySettings_ExclusiveFullscreen"},
             fUpper);
    *pRaw = !config.Fullscreen ? kWindowed : config.ExclusiveFullscreen ? kExclusive : 1;
}

void WindowModeSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    pConfig->Fullscreen = raw != kWindowed;
    pConfig->ExclusiveFullscreen = raw == kExclusive;
    Validate(pConfig);
}

void MonitorChoices(const SQvGraphicsConfig &config, bool, Choices *pChoices, int32_t *pRaw)
{
    const SQvGraphicsCaps caps = GatherGraphicsCaps();
    for (const QvDisplayModeList &monitor : caps.aMonitor)
        pChoices->emplace_back(monitor.displayName.begin(), monitor.displayName.end());
    // An index that is gone shows as the default monitor (or the first) until validation
    // replaces it.
    const SQvGraphicsConfig *pdefaults = PDefaultSnapshot();
    *pRaw = config.Monitor < pChoices->size()                    ? int32_t(config.Monitor)
            : pdefaults && pdefaults->Monitor < pChoices->size() ? int32_t(pdefaults->Monitor)
                                                                 : 0;
}

void MonitorSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    pConfig->Monitor = uint32_t(raw);
    Validate(pConfig);
}

void ResolutionChoices(const SQvGraphicsConfig &config, bool, Choices *pChoices, int32_t *pRaw)
{
    const std::vector<QvDisplayMode> modes = ResolutionModes(config);
    int32_t match = -1;
    for (size_t i = 0; i < modes.size(); ++i) {
        const QvDisplayMode &mode = modes[i];
        std::u16string text = Number("%i x %i", int32_t(mode.width), int32_t(mode.height));
        if (mode.isGrid == 1)
            text += u" Surround";
        else if (mode.isGrid == 2)
            text += u" Eyefinity";
        pChoices->push_back(text);
        if (mode.width == config.FullscreenWidth && mode.height == config.FullscreenHeight)
            match = int32_t(i);
    }
    if (match < 0) {
        // Two running minima; a strictly smaller difference in either moves the choice.
        uint32_t dxBest = std::numeric_limits<uint32_t>::max();
        uint32_t dyBest = std::numeric_limits<uint32_t>::max();
        for (size_t i = 0; i < modes.size(); ++i) {
            const uint32_t dx = Distance(modes[i].width, config.FullscreenWidth);
            const uint32_t dy = Distance(modes[i].height, config.FullscreenHeight);
            if (dx < dxBest) {
                dxBest = dx;
                match = int32_t(i);
            }
            if (dy < dyBest) {
                dyBest = dy;
                match = int32_t(i);
            }
        }
    }
    *pRaw = match;
}

void ResolutionSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    const std::vector<QvDisplayMode> modes = ResolutionModes(*pConfig);
    if (raw < 0 || size_t(raw) >= modes.size())
        return;
    pConfig->FullscreenWidth = modes[size_t(raw)].width;
    pConfig->FullscreenHeight = modes[size_t(raw)].height;
}

bool ResolutionEnabled(const SQvGraphicsConfig &config)
{
    return config.Fullscreen && !ResolutionModes(config).empty();
}

void RefreshChoices(const SQvGraphicsConfig &config, bool, Choices *pChoices, int32_t *pRaw)
{
    const SQvGraphicsCaps caps = GatherGraphicsCaps();
    QvDisplayModeList monitor = MonitorOf(config, caps);
    const uint32_t current = QvMonitorRefreshRate(&monitor);
    *pRaw = 0;
    if (!config.ExclusiveFullscreen && current != 0) {
        pChoices->push_back(Number("%i Hz", int32_t(current)));
        return;
    }
    const std::set<uint32_t> rates = RefreshRates(config, &monitor);
    int32_t match = -1;
    for (uint32_t hz : rates) {
        if (hz == config.RefreshRate)
            match = int32_t(pChoices->size());
        pChoices->push_back(Number("%i Hz", int32_t(hz)));
    }
    *pRaw = match >= 0 ? match : int32_t(pChoices->size()) - 1;
}

void RefreshSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    const SQvGraphicsCaps caps = GatherGraphicsCaps();
    QvDisplayModeList monitor = MonitorOf(*pConfig, caps);
    const std::set<uint32_t> rates = RefreshRates(*pConfig, &monitor);
    if (raw < 0 || size_t(raw) >= rates.size())
        return;
    pConfig->RefreshRate = *std::next(rates.begin(), raw);
}

bool RefreshEnabled(const SQvGraphicsConfig &config)
{
    return config.ExclusiveFullscreen;
}

void AspectChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    static constexpr int32_t kaRatio[][2] = {{4, 3}, {5, 4}, {16, 9}, {16, 10}, {21, 9}, {32, 9}};
    AddTexts(pChoices, {"PCDisplaySettings_Auto"}, fUpper);
    for (const auto &ratio : kaRatio)
        pChoices->push_back(Number("%i:%i", ratio[0], ratio[1]));
    *pRaw = int32_t(config.ForcedAspectRatio);
}

void VSyncChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    AddTexts(pChoices, {kszOff, kszOn}, fUpper);
    if (config.FrameGen == 0)
        AddTexts(pChoices,
                 {"PCDisplaySettings_Half_RefreshRate", "PCDisplaySettings_One_Third_RefreshRate",
                  "PCDisplaySettings_Quarter_RefreshRate"},
                 fUpper);
    *pRaw = int32_t(config.VSync);
}

void VSyncSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    pConfig->VSync = uint32_t(raw);
    Validate(pConfig);
}

bool VSyncEnabled(const SQvGraphicsConfig &config)
{
    IQvReflex *preflex = GetReflex();
    return config.FrameGen != kFrameGenDlssOnly || (preflex && preflex->FOptionsUnlocked());
}

void DrsChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    uint32_t snapped = 0;
    const std::vector<uint32_t> targets = DrsTargets(config, &snapped);
    *pRaw = -1;
    for (uint32_t hz : targets) {
        if (hz == snapped)
            *pRaw = int32_t(pChoices->size());
        if (hz == 0)
            AddTexts(pChoices, {kszOff}, fUpper);
        else
            pChoices->push_back(Number("%i", int32_t(hz)));
    }
}

void DrsSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    const std::vector<uint32_t> targets = DrsTargets(*pConfig, nullptr);
    if (raw < 0 || size_t(raw) >= targets.size())
        return;
    pConfig->DynamicResolutionTargetFPS = targets[size_t(raw)];
    Validate(pConfig);
}

void HdrSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    pConfig->HDR = pConfig->HDRPreferred = raw != 0;
}

bool HdrEnabled(const SQvGraphicsConfig &config)
{
    return config.DirectX12 && FMonitorHdrCapable(config.Monitor);
}

bool HdrSliderEnabled(const SQvGraphicsConfig &config)
{
    return config.HDR && HdrEnabled(config);
}

void MaxNitsChoices(const SQvGraphicsConfig &config, bool, Choices *, int32_t *pRaw)
{
    *pRaw = int32_t((config.HDRMaxNits - kMaxNitsLow) * kMaxNitsRawPerNit);
}

void MaxNitsSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    // Peak brightness never below paper white.
    pConfig->HDRMaxNits = std::max(float(raw) * kMaxNitsPerRaw + kMaxNitsOffset, pConfig->HDRPaperWhite);
}

void MaxNitsUp(SQvGraphicsConfig *pConfig)
{
    pConfig->HDRMaxNits = std::clamp(pConfig->HDRMaxNits + kMaxNitsStep, kMaxNitsLow, kMaxNitsHigh);
}

void MaxNitsDown(SQvGraphicsConfig *pConfig)
{
    pConfig->HDRMaxNits = std::clamp(pConfig->HDRMaxNits - kMaxNitsStep, kMaxNitsLow, kMaxNitsHigh);
}

void PaperWhiteChoices(const SQvGraphicsConfig &config, bool, Choices *, int32_t *pRaw)
{
    *pRaw = int32_t((config.HDRPaperWhite - kPaperWhiteLow) * kPaperWhiteRawPerNit);
}

void PaperWhiteSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    pConfig->HDRPaperWhite =
        std::min(float(raw) * kPaperWhitePerRaw + kPaperWhiteOffset, pConfig->HDRMaxNits);
}

static void PaperWhiteStep(SQvGraphicsConfig *pConfig, float step)
{
    const int32_t q = std::clamp(
        int32_t((pConfig->HDRPaperWhite - kPaperWhiteLow) * kPaperWhiteRawPerNit + step), 0, kHdrRawMax);
    pConfig->HDRPaperWhite = std::min(float(q) * kPaperWhitePerRaw + kPaperWhiteOffset, pConfig->HDRMaxNits);
}

void PaperWhiteUp(SQvGraphicsConfig *pConfig)
{
    PaperWhiteStep(pConfig, kPaperWhiteStep);
}

void PaperWhiteDown(SQvGraphicsConfig *pConfig)
{
    PaperWhiteStep(pConfig, -kPaperWhiteStep);
}

} // namespace qv::pcopt
