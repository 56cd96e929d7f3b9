#pragma once

#include <cstdint>

// The upscaler service (service slot 29): DLSS, FSR (through the FidelityFX service) and XeSS
// behind one interface. So far its start-up probe and the queries the options and the settings
// validation ask; the per-frame evaluation joins it with the graphics back end's upscaling.
namespace qv {

class IQvUpscaler
{
public:
    virtual ~IQvUpscaler() = default;
    // Probes the upscalers once, after the FidelityFX service's Init.
    virtual void Init() = 0;
    // Whether that method (1 DLSS, 2 FSR, 3 XeSS) initialised at start-up; 0 (none) always has.
    virtual bool FIsSupported(int32_t method) = 0;
};

// The upscaler an anti-aliasing mode runs: DLAA 4 -> DLSS, FSR anti-aliasing 5 -> FSR,
// XeSS anti-aliasing 6 -> XeSS, any other mode none.
int32_t UpscalerOfAAMode(int32_t aa);

IQvUpscaler *NewUpscaler();

} // namespace qv
