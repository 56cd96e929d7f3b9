#include "ne/boot/gpumodeldefaults.h"

#include "extern/qvapp/Src/qvgraphicscaps.h"

#include <initializer_list>

namespace {

constexpr int kLevelLowest = 0;
constexpr int kLevelLow = 1;
constexpr int kLevelMedium = 2;
constexpr int kLevelBase = 3;
constexpr int kLevelHighest = 4;
constexpr uint32_t kUpscalerDlss = 1;
constexpr uint32_t kUpscalerFsr = 2;
constexpr uint32_t kUpscalerXess = 3;
constexpr uint32_t kFpsBase = 30;
constexpr uint32_t kFpsFast = 60;

class CAdapterName
{
public:
    explicit CAdapterName(std::u16string_view name) : m_name(name) {}
    bool FHas(std::u16string_view part) const { return m_name.find(part) != std::u16string_view::npos; }
    bool FHasAny(std::initializer_list<std::u16string_view> parts) const
    {
        for (std::u16string_view part : parts)
            if (FHas(part))
                return true;
        return false;
    }

private:
    std::u16string_view m_name;
};

void ApplyNvidiaLevels(const CAdapterName &n, qv::SQvGpuDefaults *p)
{
    if (n.FHasAny({u"GTX 1070", u"GTX 1080", u"GTX 980 Ti", u"GTX 1660"})) {
        p->level = kLevelBase;
        return;
    }
    // Each rule overwrites the one before.
    if (n.FHasAny({u"GTX 16", u"GTX 10", u"GTX 9", u"RTX 2060"}))
        p->level = kLevelMedium;
    if (n.FHasAny({u"GTX 1050", u"GTX 9"}))
        p->level = kLevelLow;
    if (n.FHasAny({u"GTX 960", u"GTX 950", u"GTX 8", u"GTX 7", u"GTX 6", u"GTX 5", u"GTX 4"})) {
        p->level = kLevelLowest;
        if (!n.FHas(u"GTX 960"))
            p->reduceEffects = true;
    }
}

void ApplyAmdLevels(const CAdapterName &n, qv::SQvGpuDefaults *p)
{
    if ((n.FHas(u" RX Vega") && !n.FHas(u" RX Vega M")) ||
        n.FHasAny({u" RX 480", u" RX 5", u" RX 6400", u" RX 6500"}))
        p->level = kLevelMedium;
    if (n.FHasAny({u" RX 5300", u" RX 470"}))
        p->level = kLevelLow;
    if (n.FHasAny({u" R9 ", u" HD ", u" RX Vega M", u" RX 540", u" RX 550", u" RX 560"}) ||
        (n.FHas(u" RX 4") && !n.FHas(u" RX 470") && !n.FHas(u" RX 480"))) {
        p->level = kLevelLowest;
        p->reduceEffects = true;
    }
}

} // namespace

void GpuModelDefaultsFor(std::u16string_view adapterName, int vendorClass, bool fSteamDeck,
                         qv::SQvGpuDefaults *p)
{
    p->level = kLevelBase;
    p->reduceEffects = false;
    p->lowLatency = false;
    p->targetFps = kFpsBase;
    if (fSteamDeck) {
        p->level = kLevelMedium;
        p->upscaler = kUpscalerFsr;
        return;
    }
    if (adapterName.empty())
        return;

    const CAdapterName n(adapterName);
    bool fRtx = false;
    if (vendorClass == kGpuVendorNvidia) {
        p->lowLatency = true;
        fRtx = n.FHas(u"RTX");
    }
    if (fRtx)
        p->upscaler = kUpscalerDlss;
    else
        p->upscaler = vendorClass == kGpuVendorIntel ? kUpscalerXess : kUpscalerFsr;

    if ((fRtx && !n.FHasAny({u"2060", u"2070", u"3060"})) ||
        n.FHasAny({u"Radeon RX 68", u"Radeon RX 69", u"Radeon RX 7", u"Radeon RX 8"}))
        p->capResolution = false;

    if (n.FHas(u"RTX") || (n.FHas(u"Radeon RX Vega") && !n.FHas(u"Radeon RX Vega M")) ||
        (n.FHas(u"Radeon RX 5") && n.FHas(u"00") && !n.FHas(u"5500")) ||
        (n.FHas(u"Radeon RX 6") && !n.FHas(u"640")) ||
        n.FHasAny({u"Radeon RX 7", u"Radeon RX 8", u"Radeon VII"}))
        p->targetFps = kFpsFast;

    if (n.FHasAny({u"RTX 4080", u"RTX 4090", u"Radeon RX 79"}))
        p->level = kLevelHighest;

    if (vendorClass == kGpuVendorNvidia && n.FHasAny({u"GTX", u"RTX 2060"}))
        ApplyNvidiaLevels(n, p);
    else if (vendorClass == kGpuVendorAmd && n.FHas(u"Radeon"))
        ApplyAmdLevels(n, p);
    else if (vendorClass == kGpuVendorIntel &&
             n.FHasAny({u"Intel(R) HD", u"Intel(R) UHD", u"Intel(R) Iris"})) {
        p->level = kLevelLowest;
        p->reduceEffects = true;
    }
}
