#pragma once

#include <cstdint>

// The upscaler service (service slot 29): DLSS, FSR (through the FidelityFX service) and XeSS
// behind one interface. So far its start-up probe and the queries the options and the settings
// validation ask; the per-frame evaluation joins it with the graphics back end's upscaling.
namespace qv {

// Upscale methods, as the graphics configuration's UpscaleMethod holds them.
constexpr int32_t kUpscaleNone = 0;
constexpr int32_t kUpscaleDlss = 1;
constexpr int32_t kUpscaleFsr = 2;
constexpr int32_t kUpscaleXess = 3;
constexpr int32_t kcUpscaleMethod = 4;

// Anti-aliasing modes (the configuration's AA) that the upscalers take part in: TAA, the one
// the others fall back to, and one anti-aliasing mode for each upscaler.
constexpr int32_t kAaTaa = 3;
constexpr int32_t kAaDlaa = 4;
constexpr int32_t kAaFsr = 5;
constexpr int32_t kAaXess = 6;

class IQvUpscaler
{
public:
    virtual ~IQvUpscaler() = default;
    // Probes the upscalers once, after the FidelityFX service's Init.
    virtual void Init() = 0;
    // Whether that upscale method initialised at start-up; kUpscaleNone always has.
    virtual bool FIsSupported(int32_t method) = 0;
};

// The upscale method an anti-aliasing mode runs: kAaDlaa DLSS, kAaFsr FSR, kAaXess XeSS, any
// other mode none.
int32_t UpscalerOfAAMode(int32_t aa);

IQvUpscaler *NewUpscaler();

} // namespace qv
