#include "ne/input/rumblepresets.h"

#include <initializer_list>

namespace {

constexpr float s_dtEndless = g_dtRumbleEndless;

// The step count follows from the list, so it cannot disagree with it.
constexpr SRumblePreset Preset(uint64_t hashSoundEvent, bool fLoop, std::initializer_list<SRumbleStep> asteps)
{
    SRumblePreset preset = {hashSoundEvent, {uint8_t(fLoop ? 1 : 0), {}, 0}};
    for (const SRumbleStep &step : asteps) {
        if (preset.pattern.cstep < kcRumbleStepMax)
            preset.pattern.astep[preset.pattern.cstep++] = step;
    }
    return preset;
}

} // namespace

constexpr SRumblePreset g_arumblepreset[kcRumblePreset] = {
    Preset(0xda022a74b78b8b77, true, {{0, 90, s_dtEndless}}),
    Preset(0x7303d88064565460, true, {{0, 125, s_dtEndless}}),
    Preset(0x3ee2aef37e20c617, true, {{0, 200, s_dtEndless}}),
    Preset(0x0b4b7991f30f622d, true, {{0, 255, s_dtEndless}}),
    Preset(0x2f7d6e36f35090c4, true, {{128, 0, s_dtEndless}}),
    Preset(0x6fc11e75f1628ff8, true, {{0, 150, 0.05f}, {0, 0, 0.05f}}),
    Preset(0xdeabb9df1e416d2b, true, {{0, 210, 0.05f}, {0, 0, 0.1f}}),
    Preset(0x8403aa63406501d9, true, {{0, 255, 0.1f}, {0, 0, 0.1f}}),
    Preset(0x4ca05982c0fb8889, false,
           {{0, 150, 0.1f}, {0, 130, 0.05f}, {0, 110, 0.05f}, {0, 90, 0.05f}, {0, 70, 0.1f}, {0, 0, 0.25f}}),
    Preset(0xdfaf0b4bc3ec02b0, false,
           {{0, 200, 0.1f},
            {0, 170, 0.05f},
            {0, 150, 0.05f},
            {0, 130, 0.05f},
            {0, 110, 0.05f},
            {0, 90, 0.05f},
            {0, 0, 0.25f}}),
    Preset(0x3aa41489b71af226, false,
           {{0, 255, 0.1f},
            {0, 235, 0.05f},
            {0, 215, 0.05f},
            {0, 195, 0.05f},
            {0, 175, 0.05f},
            {0, 155, 0.05f},
            {0, 0, 0.25f}}),
    Preset(0x86f58f7d0fecc58e, true, {{90, 70, 0.4f}, {120, 35, 0.9f}}),
    Preset(0x15244dd4b6f6451e, true, {{128, 155, 0.1f}, {128, 0, 0.2f}}),
    Preset(0x3a5a2f9462c37659, true, {{0, 170, 0.05f}, {0, 0, 0.1f}}),
    Preset(0x066820e254f7974a, true, {{0, 170, 0.05f}, {0, 0, 0.1f}}),
    Preset(0x62711bd11af22f47, true, {{0, 170, 0.05f}, {0, 0, 0.1f}}),
    Preset(0x62711bd114bbd4af, false, {{0, 160, 0.15f}, {0, 0, 0.1f}, {0, 90, 0.05f}}),
    Preset(0x6b6e1c281703f092, false,
           {{0, 255, 0.2f}, {0, 0, 0.08f}, {0, 200, 0.13f}, {0, 0, 0.06f}, {0, 150, 0.11f}}),
    Preset(0x6b6e1c281760b114, false,
           {{192, 192, 0.25f},
            {0, 0, 0.35f},
            {192, 192, 0.2f},
            {0, 0, 0.35f},
            {192, 192, 0.2f},
            {0, 0, 0.35f},
            {192, 192, 0.2f},
            {255, 255, 0.1f}}),
    Preset(0x367139f328cce0e4, false, {{255, 255, 0.08f}, {0, 128, 0.08f}, {0, 0, 0.1f}}),
    Preset(0xf9bda630cfe91b83, true, {{255, 255, 1.0f}}),
};
