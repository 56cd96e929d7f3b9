#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The display and graphics configuration record: how the game is displayed and rendered.
// A plain record copied by value; the application object holds the one in force and changes it
// only on the main thread. Member initialisers hold the fixed defaults; InitGraphicsConfig adds
// the ones that depend on the machine.
namespace qv {

// Values of FrameGen.
constexpr uint32_t kFrameGenFsr = 1;
constexpr uint32_t kFrameGenDlss = 2;

// Stereo modes of the configuration (no setting key: the window and the VR runtime set them).
constexpr uint32_t kStereoNone = 0;
constexpr uint32_t kStereoSideBySide = 1;
constexpr uint32_t kStereoVendor = 2; // the vendor's stereo driver
constexpr uint32_t kStereoVr = 3;

struct SQvGraphicsConfig
{
    bool Fullscreen = true;
    bool ExclusiveFullscreen = false;
    bool fReservedAfterExclusive = false;
    uint32_t Monitor = 0; // index into the monitor list
    int32_t WindowLeft = 0;
    int32_t WindowTop = 0;
    uint32_t WindowWidth = 0;  // pixels, 256..16383
    uint32_t WindowHeight = 0; // pixels, 192..16383
    uint32_t UserWindowWidth = 0;
    uint32_t UserWindowHeight = 0;
    bool WindowMaximized = false;
    bool MultiMonitorEnabled = false;
    float AspectRatio = 0.0f;       // 0 = no override
    uint32_t ForcedAspectRatio = 0; // 0..7
    uint32_t FullscreenWidth = 0;
    uint32_t FullscreenHeight = 0;
    uint32_t RefreshRate = 60; // Hz
    uint32_t VSync = 1;        // 0 off, 1 on, 2..4 a half, third, quarter of the refresh rate
    bool fReservedAfterVSync = true;
    float FOVCorrection = 1.0f;                // 0.75..1.25
    float NormalizedGammaDecodingPower = 0.5f; // 0..1
    float Contrast = 1.0f;                     // 0..1
    uint32_t DynamicResolutionTargetFPS = 30;  // 0 = off
    uint32_t TextureQuality = 2;               // 3 needs its texture archive
    uint32_t TextureFiltering = 2;
    uint32_t ShadowQuality = 2;
    uint32_t DOFQuality = 4;
    uint32_t AmbientOcclusionQuality = 2;
    float MotionBlurScale = 1.0f;   // 0..1
    float FilmGrainStrength = 1.0f; // 0..1
    float Sharpness = 1.0f;         // 0..1
    bool Bloom = true;
    bool Vignette = true;
    bool WaterCaustics = true;
    uint32_t LevelOfDetail = 2;
    uint32_t TerrainDetail = 2;
    uint32_t HairQuality = 3;
    bool Tessellation = true;
    bool LensFlares = true;
    bool ScreenEffects = true;
    uint32_t ScreenSpaceReflections = 2;
    uint32_t AA = 3; // 3 TAA, 4 DLAA (needs DLSS), 6 XeAA (needs XeSS)
    uint32_t SSCS = 0;
    uint32_t VolumetricLighting = 2;
    uint32_t VolumetricFogQuality = 2;
    uint32_t ScreenSpaceShadows = 2;
    uint32_t uReservedAfterShadows = 1;
    bool fReservedEngineDefault = false;
    uint32_t ParticleLighting = 2;
    uint32_t ProcessWorkingSetSize = 0; // MiB, 0 = leave alone
    bool fReservedAfterWorkingSetA = false;
    bool fReservedAfterWorkingSetB = false;
    bool AsyncCompute = true;
    bool DirectX12 = true;      // else Direct3D 11
    uint32_t UpscaleMethod = 0; // 0 none, 1 DLSS, 2 FSR, 3 XeSS
    uint32_t UpscaleQuality = 3;
    float UpscaleSharpness = 0.0f;                // 0..1
    uint32_t StereoMode = 0;                      // 0 off, 1 side by side, 2 and 3 other stereo modes
    float StereoSeparation = 0.0225f;             // 0..0.3
    float StereoPopout = 5.0f;                    // 0..16
    float StereoNearSeparationMultiplier = 0.35f; // 0..1
    float ResolutionModifier = 1.0f;
    bool fReservedBeforeHdr = true;
    bool HDR = false;
    bool HDRPreferred = true;
    float HDRMaxNits = 600.0f;    // 200..1500
    float HDRPaperWhite = 200.0f; // 10..1000; stored as its bit pattern
    bool forceRelayout = false;
    uint32_t ReflexMode = 0; // 0..4
    // The reserved block: not compared, zeroed by InitGraphicsConfig.
    uint32_t uReservedAfterReflex = 0;
    alignas(8) uint8_t presentRecord[80] = {};
    bool DLSSG = false;    // older frame-generation choice; validation turns it into FrameGen 2
    uint32_t FrameGen = 0; // 0 none, 1 FSR, 2 DLSS frame generation
    bool fReservedLastA = false;
    bool fNoAsyncCompute = false; // keeps asynchronous compute off when set
};

constexpr int kcPresetLevel = 5;  // levels 0 (lowest) to 4 (highest)
constexpr int kPresetCustom = 5;  // no preset matches
constexpr int kPresetDefault = 3; // the plain default record

// Kinds of the stored keys.
enum QvSettingKind : uint8_t
{
    kSettingBool = 0,
    kSettingInt = 1,
    kSettingUInt = 2,
    kSettingFloat = 3,
};

// One stored key of the record: its value name and the field it holds.
struct SQvSettingKey
{
    QvSettingKind kind;
    const char *pszName;
    size_t ibField; // offset of the field in SQvGraphicsConfig
    bool fSecondSectionOnly;
};

constexpr int kcGraphicsConfigKey = 54;

// The stored keys in their fixed order (also the order of the text form).
std::span<const SQvSettingKey> GraphicsConfigKeys();

// Zeroes the reserved block and sets the platform defaults; every holder of a record uses it.
void InitGraphicsConfig(SQvGraphicsConfig *pConfig);
// The default configuration for this machine and the engine's GPU preset.
void ApplyPlatformDisplayDefaults(SQvGraphicsConfig *pConfig);
// The record defaults for these inputs, then the preset fields of the level (3 keeps them).
void BuildDisplayDefaults(SQvGraphicsConfig *pConfig, int level, bool capResolution, bool reduceEffects,
                          uint32_t targetFps, uint32_t upscaler, bool lowLatency);
// Copies the twelve preset fields of the built-in row of a level; other levels change nothing.
void ApplyPresetRow(int level, SQvGraphicsConfig *pConfig);
void CopyPresetFields(const SQvGraphicsConfig &from, SQvGraphicsConfig *pTo);
bool FPresetFieldsEqual(const SQvGraphicsConfig &a, const SQvGraphicsConfig &b);

// Equal in every compared field (reserved and machine-only fields are not compared).
bool GraphicsConfigEquals(const SQvGraphicsConfig &a, const SQvGraphicsConfig &b);
inline bool GraphicsConfigDiffers(const SQvGraphicsConfig &a, const SQvGraphicsConfig &b)
{
    return !GraphicsConfigEquals(a, b);
}

// The refresh rate to pace against.
uint32_t GetEffectiveRefreshRate(const SQvGraphicsConfig &config);

inline bool FIsExclusiveFullscreen(const SQvGraphicsConfig &c)
{
    return c.Fullscreen && c.ExclusiveFullscreen;
}
// Borderless fullscreen.
inline bool FFirstByteOnlyOn(const SQvGraphicsConfig &c)
{
    return c.Fullscreen && !c.ExclusiveFullscreen;
}
inline bool FAsyncComputeUsable(const SQvGraphicsConfig &c)
{
    return c.AsyncCompute && c.DirectX12 && !c.fNoAsyncCompute;
}

// Copies in to *pOut and corrects the copy so this machine can show it, logging each correction
// on "Validate Settings". pOut may equal &in.
void ValidateGraphicsConfig(SQvGraphicsConfig *pOut, const SQvGraphicsConfig &in);

} // namespace qv
