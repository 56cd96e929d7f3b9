#pragma once

#include <cstdint>
#include <string_view>

namespace qv {
struct SQvGpuDefaults;
}

// Adapter vendor classes as the graphics device service reports them.
constexpr int kGpuVendorOther = 0;
constexpr int kGpuVendorAmd = 1;
constexpr int kGpuVendorIntel = 2;
constexpr int kGpuVendorNvidia = 3;

// The default graphics preset, resolution cap, effects reduction, upscaler, latency mode and
// target frame rate for a graphics adapter, judged by the adapter's description (case-sensitive
// substring tests). An empty description stands for a machine without a monitor: only the base
// values are set. The caller sets capResolution beforehand; it is only ever cleared here.
void GpuModelDefaultsFor(std::u16string_view adapterName, int vendorClass, bool fSteamDeck,
                         qv::SQvGpuDefaults *pdefaults);
