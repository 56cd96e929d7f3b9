#include "extern/qvapp/Src/qvpcoptions.h"
#include "extern/qvapp/Src/qvpcoptions_access.h"

namespace qv {
namespace {

using namespace pcopt;
using C = SQvGraphicsConfig;
using Def = SQvPcOptionDef;

constexpr const char kszOffG[] = "PCGraphicsSettings_Off";
constexpr const char kszVeryLow[] = "PCGraphicsSettings_VeryLow";
constexpr const char kszLow[] = "PCGraphicsSettings_Low";
constexpr const char kszMedium[] = "PCGraphicsSettings_Medium";
constexpr const char kszHigh[] = "PCGraphicsSettings_High";
constexpr const char kszVeryHigh[] = "PCGraphicsSettings_VeryHigh";
constexpr const char kszUltra[] = "PCGraphicsSettings_Ultra";

constexpr const char *kaTextureFiltering[] = {
    "PCGraphicsSettings_Trilinear", "PCGraphicsSettings_2xAnisotropic", "PCGraphicsSettings_4xAnisotropic",
    "PCGraphicsSettings_8xAnisotropic", "PCGraphicsSettings_16xAnisotropic"};
constexpr const char *kaShadow[] = {kszLow, kszMedium, kszHigh, kszVeryHigh, kszUltra};
constexpr const char *kaDepthOfField[] = {kszOffG, kszVeryLow, kszLow, kszMedium, kszHigh, kszVeryHigh};
constexpr const char *kaAmbientOcclusion[] = {kszOffG, "PCGraphicsSettings_SSAO_Performance",
                                              "PCGraphicsSettings_SSAO_Quality",
                                              "PCGraphicsSettings_HBAOPLUS", "PCGraphicsSettings_XeGTAO"};
constexpr const char *kaLowToVeryHigh[] = {kszLow, kszMedium, kszHigh, kszVeryHigh};
constexpr const char *kaLowToHigh[] = {kszLow, kszMedium, kszHigh};
constexpr const char *kaVeryLowToVeryHigh[] = {kszVeryLow, kszLow, kszMedium, kszHigh, kszVeryHigh};
constexpr const char *kaOffToVeryHigh[] = {kszOffG, kszLow, kszHigh, kszVeryHigh};
constexpr const char *kaOffLowHigh[] = {kszOffG, kszLow, kszHigh};
constexpr const char *kaLowToUltra[] = {kszLow, kszMedium, kszHigh, kszVeryHigh, kszUltra};
constexpr const char *kaOffMedium[] = {kszOffG, kszMedium};

struct SRow
{
    int32_t key;
    Def def;
};

constexpr Def Choice(int32_t labelId, const char *pszName, const char *pszDesc, Def::PfnSet set,
                     Def::PfnGetChoices choices, Def::PfnGetApplied applied, SCopy copy,
                     Def::PfnIsPresent present, Def::PfnIsEnabled enabled)
{
    return Def{labelId, 0,       pszName,      pszDesc,      kPcOptionChoice, set,
               choices, applied, copy.applied, copy.restore, present,         enabled,
               nullptr, nullptr, nullptr,      nullptr};
}

constexpr Def Toggle(const char *pszName, const char *pszDesc, Def::PfnSet set, Def::PfnGetChoices choices,
                     Def::PfnGetApplied applied, SCopy copy, Def::PfnIsPresent present,
                     Def::PfnIsEnabled enabled)
{
    return Def{0,       0,       pszName,      pszDesc,      kPcOptionToggle, set,
               choices, applied, copy.applied, copy.restore, present,         enabled,
               nullptr, nullptr, nullptr,      nullptr};
}

constexpr Def Slider(int32_t labelId, int32_t valueTextId, const char *pszName, const char *pszDesc,
                     Def::PfnSet set, Def::PfnGetChoices choices, Def::PfnGetApplied applied, SCopy copy,
                     Def::PfnIsPresent present, Def::PfnIsEnabled enabled, Def::PfnStep up, Def::PfnStep down,
                     Def::PfnRange max, Def::PfnRange min)
{
    return Def{labelId, valueTextId,  pszName,      pszDesc, kPcOptionSlider, set, choices, applied,
               copy.applied, copy.restore, present, enabled, up, down, max, min};
}

// A quality list over one field: the position is the value.
template <auto Field, const auto &Keys>
constexpr Def Quality(int32_t labelId, const char *pszName, const char *pszDesc, Def::PfnIsPresent present)
{
    return Choice(labelId, pszName, pszDesc, FieldSet<Field>, FieldChoices<Field, Keys>,
                  Applied<FieldChoices<Field, Keys>>, Copy<Field>, present, FAlways);
}

template <auto Field> constexpr Def Flag(const char *pszName, const char *pszDesc, Def::PfnIsPresent present)
{
    return Toggle(pszName, pszDesc, ToggleSet<Field>, ToggleChoices<Field>, Applied<ToggleChoices<Field>>,
                  Copy<Field>, present, FAlways);
}

template <auto Field, int Max>
constexpr Def Unit(int32_t labelId, const char *pszName, const char *pszDesc, Def::PfnIsPresent present,
                   Def::PfnIsEnabled enabled)
{
    return Slider(labelId, labelId + 1, pszName, pszDesc, UnitSet<Field>, UnitChoices<Field>,
                  Applied<UnitChoices<Field>>, Copy<Field>, present, enabled, UnitUp<Field>, UnitDown<Field>,
                  Constant<Max>, Constant<0>);
}

// Assembled in the order of the table; a key listed twice keeps its first definition.
QvPcOptionMap BuildMap(std::initializer_list<SRow> rows)
{
    QvPcOptionMap map;
    for (const SRow &row : rows)
        map.emplace(row.key, row.def);
    return map;
}

} // namespace

const QvPcOptionMap g_displayOptionDefs = BuildMap({
    {2003, Choice(2004, "PCDisplaySettings_WindowMode", "PCDisplaySettings_WindowMode_Desc", WindowModeSet,
                  WindowModeChoices, Applied<WindowModeChoices>,
                  Copy<&C::Fullscreen, &C::ExclusiveFullscreen>, FPresent, FAlways)},
    {2017, Toggle("PCDisplaySettings_HDR", "PCDisplaySettings_HDR_Desc", HdrSet, ToggleChoices<&C::HDR>,
                  Applied<ToggleChoices<&C::HDR>>, Copy<&C::HDR>, FPresent, HdrEnabled)},
    {2018, Slider(2019, 2020, "PCDisplaySettings_HDRMaxNits", "PCDisplaySettings_HDRMaxNits_Desc", MaxNitsSet,
                  MaxNitsChoices, Applied<MaxNitsChoices>, Copy<&C::HDRMaxNits>, FPresent, HdrSliderEnabled,
                  MaxNitsUp, MaxNitsDown, Constant<1500>, Constant<200>)},
    {2021, Slider(2022, 2023, "PCDisplaySettings_HDRPaperWhite", "PCDisplaySettings_HDRPaperWhite_Desc",
                  PaperWhiteSet, PaperWhiteChoices, Applied<PaperWhiteChoices>, Copy<&C::HDRPaperWhite>,
                  FPresent, HdrSliderEnabled, PaperWhiteUp, PaperWhiteDown, Constant<1000>, Constant<10>)},
    {2009, Choice(2010, "PCDisplaySettings_VSync", "PCDisplaySettings_VSync_Desc", VSyncSet, VSyncChoices,
                  Applied<VSyncChoices>, Copy<&C::VSync>, FPresent, VSyncEnabled)},
    {2007, Choice(2008, "PCDisplaySettings_RefreshRate", "PCDisplaySettings_RefreshRate_Desc", RefreshSet,
                  RefreshChoices, Applied<RefreshChoices>, Copy<&C::RefreshRate>, FPresent, RefreshEnabled)},
    {2042, Choice(2043, "PCDisplaySettings_NvidiaReflex", "PCDisplaySettings_NvidiaReflex_Desc", ReflexSet,
                  ReflexChoices, Applied<ReflexChoices>, Copy<&C::ReflexMode>, FPresent, ReflexEnabled)},
    {2044, Choice(2045, "PCDisplaySettings_FrameGen", "PCDisplaySettings_FrameGen_Desc", FrameGenSet,
                  FrameGenChoices, Applied<FrameGenChoices>, Copy<&C::FrameGen>, FPresent, FrameGenEnabled)},
    {2005, Choice(2006, "PCDisplaySettings_DisplayResolution", "PCDisplaySettings_DisplayResolution_Desc",
                  ResolutionSet, ResolutionChoices, Applied<ResolutionChoices>,
                  Copy<&C::FullscreenWidth, &C::FullscreenHeight>, FPresent, ResolutionEnabled)},
    {2040, Choice(2041, "PCDisplaySettings_AspectRatio", "PCDisplaySettings_AspectRatio_Desc",
                  FieldSet<&C::ForcedAspectRatio>, AspectChoices, Applied<AspectChoices>,
                  Copy<&C::ForcedAspectRatio>, FPresent, FAlways)},
    {2024,
     Choice(2025, "PCGraphicsSettings_SSAA", "PCGraphicsSettings_SSAA_Desc", AntiAliasingSet,
            AntiAliasingChoices, Applied<AntiAliasingChoices>, Copy<&C::AA>, FPresent, AntiAliasingEnabled)},
    {2001, Choice(2002, "PCDisplaySettings_Monitor", "PCDisplaySettings_Monitor_Desc", MonitorSet,
                  MonitorChoices, Applied<MonitorChoices>, Copy<&C::Monitor>, FPresent, FAlways)},
    {2030, Choice(2031, "PCDisplaySettings_DRS", "PCDisplaySettings_DRS_Desc", DrsSet, DrsChoices,
                  Applied<DrsChoices>, Copy<&C::DynamicResolutionTargetFPS>, FPresent, VSyncEnabled)},
    {2026,
     Choice(2027, "PCDisplaySettings_UpscaleMethod", "PCDisplaySettings_UpscaleMethod_Desc", UpscaleMethodSet,
            UpscaleMethodChoices, Applied<UpscaleMethodChoices>, Copy<&C::UpscaleMethod>, FPresent, FAlways)},
    {2028, Choice(2029, "PCDisplaySettings_UpscaleQuality", "PCDisplaySettings_UpscaleQuality_Desc",
                  UpscaleQualitySet, UpscaleQualityChoices, Applied<UpscaleQualityChoices>,
                  Copy<&C::UpscaleQuality>, FPresent, UpscaleQualityEnabled)},
    {2037, Unit<&C::UpscaleSharpness, 10>(2038, "PCDISPLAYSETTINGS_UpscaleSharpness",
                                          "PCDisplaySettings_UpscaleSharpness_Desc", FAbsent,
                                          UpscaleSharpnessEnabled)},
    {2011, Unit<&C::NormalizedGammaDecodingPower, 100>(
               2012, "PCDISPLAYSETTINGS_BRIGHTNESS", "PCDISPLAYSETTINGS_BRIGHTNESS_DESC", FAbsent, FAlways)},
    {2014, Unit<&C::Contrast, 10>(2015, "PCDISPLAYSETTINGS_CONTRAST", "PCDISPLAYSETTINGS_CONTRAST_DESC",
                                  FPresent, FAlways)},
});

const QvPcOptionMap g_graphicsOptionDefs = BuildMap({
    {3001,
     Choice(3002, "PCGraphicsSettings_Preset", "PCGraphicsSettings_Preset_Desc", PresetSet, PresetChoices,
            Applied<PresetChoices>, SCopy{PresetCopyApplied, PresetRestoreDefault}, FPresent, FAlways)},
    {3031, Flag<&C::Bloom>("PCGraphicsSettings_Bloom", "PCGraphicsSettings_Bloom_Desc", FPresent)},
    {5012, Flag<&C::Vignette>("PCGraphicsSettings_Vignette", "PCGraphicsSettings_Vignette_Desc", FPresent)},
    {5011, Flag<&C::WaterCaustics>("PCGraphicsSettings_WaterCaustics",
                                   "PCGraphicsSettings_WaterCaustics_Desc", FPresent)},
    {5010,
     Flag<&C::LensFlares>("PCGraphicsSettings_LensFlares", "PCGraphicsSettings_LensFlares_Desc", FAbsent)},
    {3032, Flag<&C::Tessellation>("PCGraphicsSettings_Tessellation", "PCGraphicsSettings_Tessellation_Desc",
                                  FAbsent)},
    {5004, Slider(5005, 5006, "PCGraphicsSettings_FOVCorrection", "PCGraphicsSettings_FOVCorrection_Desc",
                  FovSet, FovChoices, Applied<FovChoices>, Copy<&C::FOVCorrection>, FPresent, FAlways, FovUp,
                  FovDown, Constant<25>, Constant<-25>)},
    {5007, Unit<&C::FilmGrainStrength, 10>(5008, "PCGraphicsSettings_FilmGrainStrength",
                                           "PCGraphicsSettings_FilmGrainStrength_Desc", FAbsent, FAlways)},
    {5001, Unit<&C::MotionBlurScale, 10>(5002, "PCGraphicsSettings_MotionBlur",
                                         "PCGraphicsSettings_MotionBlur_Desc", FPresent, FAlways)},
    {5014, Unit<&C::Sharpness, 10>(5015, "PCGRAPHICSSETTINGS_SHARPNESS", "PCGRAPHICSSETTINGS_SHARPNESS_DESC",
                                   FAbsent, FAlways)},
    {3023, Quality<&C::ScreenSpaceReflections, kaOffToVeryHigh>(
               3024, "PCGraphicsSettings_ScreenSpaceReflections",
               "PCGraphicsSettings_ScreenSpaceReflections_Desc", FPresent)},
    {3029,
     Quality<&C::VolumetricLighting, kaOffLowHigh>(3030, "PCGraphicsSettings_VolumetricLighting",
                                                   "PCGraphicsSettings_VolumetricLighting_Desc", FAbsent)},
    {3034, Quality<&C::VolumetricFogQuality, kaLowToUltra>(
               3035, "PCGraphicsSettings_VolumetricFog", "PCGraphicsSettings_VolumetricFog_Desc", FPresent)},
    {3036, Quality<&C::ScreenSpaceShadows, kaOffToVeryHigh>(3037, "PCGraphicsSettings_ScreenSpaceShadows",
                                                            "PCGraphicsSettings_ScreenSpaceShadows_Desc",
                                                            FPresent)},
    {3021,
     Quality<&C::AmbientOcclusionQuality, kaAmbientOcclusion>(
         3022, "PCGraphicsSettings_AmbientOcclusion", "PCGraphicsSettings_AmbientOcclusion_Desc", FPresent)},
    {3003, Choice(3004, "PCGraphicsSettings_TextureQuality", "PCGraphicsSettings_TextureQuality_Desc",
                  FieldSet<&C::TextureQuality>, TextureQualityChoices, Applied<TextureQualityChoices>,
                  Copy<&C::TextureQuality>, FPresent, FAlways)},
    {3005,
     Quality<&C::TextureFiltering, kaTextureFiltering>(3006, "PCGraphicsSettings_TextureFiltering",
                                                       "PCGraphicsSettings_TextureFiltering_Desc", FPresent)},
    {3007, Quality<&C::ShadowQuality, kaShadow>(3008, "PCGraphicsSettings_ShadowQuality",
                                                "PCGraphicsSettings_ShadowQuality_Desc", FPresent)},
    {3019, Quality<&C::DOFQuality, kaDepthOfField>(3020, "PCGraphicsSettings_DepthOfField",
                                                   "PCGraphicsSettings_DepthOfField_Desc", FPresent)},
    {3009, Quality<&C::SSCS, kaOffMedium>(3010, "PCGraphicsSettings_SSCS", "PCGraphicsSettings_SSCS_Desc",
                                          FAbsent)},
    {3025,
     Quality<&C::ParticleLighting, kaLowToVeryHigh>(3026, "PCGraphicsSettings_ParticleLighting",
                                                    "PCGraphicsSettings_ParticleLighting_Desc", FAbsent)},
    {3011, Quality<&C::LevelOfDetail, kaLowToVeryHigh>(3012, "PCGraphicsSettings_LevelOfDetail",
                                                       "PCGraphicsSettings_LevelOfDetail_Desc", FPresent)},
    {3013, Quality<&C::TerrainDetail, kaLowToHigh>(3014, "PCGraphicsSettings_TerrainDetail",
                                                   "PCGraphicsSettings_TerrainDetail_DESC", FPresent)},
    {3017, Quality<&C::HairQuality, kaVeryLowToVeryHigh>(3018, "PCGraphicsSettings_HairQuality",
                                                         "PCGraphicsSettings_HairQuality_Desc", FAbsent)},
    {5013, Flag<&C::ScreenEffects>("PCGraphicsSettings_FullscreenEffects",
                                   "PCGraphicsSettings_FullscreenEffects_Desc", FAbsent)},
});

} // namespace qv
