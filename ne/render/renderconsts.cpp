#include "ne/render/renderconsts.h"

namespace {

constexpr SChromaticities s_chromaWideGamutRecord = {0.75f,  0.293f, 0.165f,   0.83f,
                                                     0.128f, 0.044f, 0.32168f, 0.33767f};

} // namespace

const SChromaticities g_chromaWideGamut = s_chromaWideGamutRecord;

const float g_flBoneRangeScale = 1.0f / (g_flBoneRangeMax - g_flBoneRangeMin);
const float g_flBoneRangeOffset = -g_flBoneRangeMin / (g_flBoneRangeMax - g_flBoneRangeMin);
