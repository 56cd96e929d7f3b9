#pragma once

#include "ne/math/colorspace.h"
#include "ne/math/vec.h"
#include "ne/math/xform.h"

// Constants of the render front end. The computed ones are set before main
// and only read afterwards, by any thread.

// Linear Rec. 709 RGB (D65) to CIE XYZ and back, for row vectors [r g b 1].
inline constexpr SXform g_xformRgbToXyz = {{{0.412391f, 0.212639f, 0.0193308f, 0.0f},
                                            {0.357584f, 0.715169f, 0.119195f, 0.0f},
                                            {0.180481f, 0.0721923f, 0.950532f, 0.0f},
                                            {0.0f, 0.0f, 0.0f, 1.0f}}};
inline constexpr SXform g_xformXyzToRgb = {{{3.24097f, -0.969244f, 0.0556301f, 0.0f},
                                            {-1.53738f, 1.87597f, -0.203977f, 0.0f},
                                            {-0.498611f, 0.0415551f, 1.05697f, 0.0f},
                                            {0.0f, 0.0f, 0.0f, 1.0f}}};

// The wide-gamut primaries and white, copied at start from their record.
extern const SChromaticities g_chromaWideGamut;

// Model bone values are stored normalised over this range:
// u = v * g_flBoneRangeScale + g_flBoneRangeOffset maps min to 0 and max to 1.
inline constexpr float g_flBoneRangeMin = 25000.0f;
inline constexpr float g_flBoneRangeMax = 100000.0f;
extern const float g_flBoneRangeScale;  // 1 / (max - min)
extern const float g_flBoneRangeOffset; // -min / (max - min)

// The render context's display constant.
inline constexpr SVec4 g_vecDisplayLm = {0.5f, 1.5f, 1.5f, 1.5f};
