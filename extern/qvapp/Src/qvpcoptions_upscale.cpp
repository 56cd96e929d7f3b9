#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/qvapp/Src/qvpcoptions_access.h"
#include "extern/qvapp/Src/qvupscaler.h"

namespace qv::pcopt {
namespace {

constexpr uint32_t kReflexOn = 2;

// Upscalers by method number; entry 0 (off) is always there.
struct SAvailability
{
    bool afUpscaler[4];
    bool fFsrFrameGen;
    bool fDlssFrameGen;
    bool fReflex;
};

SAvailability Availability()
{
    const SQvGraphicsCaps caps = GatherGraphicsCaps();
    SAvailability a{{true, caps.afUpscaler[1], caps.afUpscaler[2], caps.afUpscaler[3]},
                    caps.fFsrFrameGenSupported && !caps.fSteamDeck,
                    caps.fDlssgSupported,
                    caps.fReflexSupported};
    return a;
}

constexpr const char *kaUpscaler[] = {nullptr, "PCDisplaySettings_DLSS", "PCDisplaySettings_FSR",
                                      "PCDisplaySettings_XESS"};
// The anti-aliasing an upscaler brings, by method.
constexpr const char *kaUpscalerAa[] = {nullptr, "PCGraphicsSettings_DLAA", "PCDisplaySettings_FSR",
                                        "PCDisplaySettings_XeAA"};
// The upscaler anti-aliasing entries of the plain list, by AA value from kAaDlaa on.
constexpr const char *kaAaUpscalerEntry[] = {"PCGraphicsSettings_DLAA", "PCDisplaySettings_FSRAA",
                                             "PCDisplaySettings_XeAA"};

} // namespace

void UpscaleMethodChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    const SAvailability a = Availability();
    AddTexts(pChoices, {kszOff}, fUpper);
    int32_t position = int32_t(config.UpscaleMethod);
    for (uint32_t i = kUpscaleDlss; i <= kUpscaleXess; ++i) {
        if (a.afUpscaler[i])
            AddTexts(pChoices, {kaUpscaler[i]}, fUpper);
        else if (i <= config.UpscaleMethod)
            --position;
    }
    *pRaw = position;
}

void UpscaleMethodSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    const SAvailability a = Availability();
    int32_t v = raw;
    for (int32_t i = 1; i <= 3; ++i)
        if (v >= i && !a.afUpscaler[i])
            ++v;
    pConfig->UpscaleMethod = uint32_t(v);
    Validate(pConfig);
}

void UpscaleQualityChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    *pRaw = 0;
    if (config.UpscaleMethod == kUpscaleNone) {
        AddTexts(pChoices, {kszOff}, fUpper);
        return;
    }
    if (config.DynamicResolutionTargetFPS != 0) {
        AddTexts(pChoices, {"PCDisplaySettings_DLSS_Dynamic"}, fUpper);
        return;
    }
    *pRaw = int32_t(config.UpscaleQuality);
    if (config.UpscaleMethod > kUpscaleXess)
        return;
    AddTexts(pChoices,
             {"PCDisplaySettings_DLSS_UltraPerformance", "PCDisplaySettings_DLSS_Performance",
              "PCDisplaySettings_DLSS_Balanced", "PCDisplaySettings_DLSS_Quality"},
             fUpper);
    if (config.UpscaleMethod == kUpscaleXess)
        AddTexts(pChoices, {"PCDisplaySettings_DLSS_UltraQuality", "PCDisplaySettings_DLSS_UltraQualityPlus"},
                 fUpper);
}

void UpscaleQualitySet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    if (UpscaleQualityEnabled(*pConfig))
        pConfig->UpscaleQuality = uint32_t(raw);
}

bool UpscaleQualityEnabled(const SQvGraphicsConfig &config)
{
    return config.UpscaleMethod != kUpscaleNone && config.DynamicResolutionTargetFPS == 0;
}

bool UpscaleSharpnessEnabled(const SQvGraphicsConfig &config)
{
    return config.UpscaleMethod == kUpscaleFsr ||
           (config.UpscaleMethod == kUpscaleNone && config.AA == kAaFsr);
}

void AntiAliasingChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    const SAvailability a = Availability();
    *pRaw = 0;
    if (config.UpscaleMethod != kUpscaleNone) {
        if (config.UpscaleMethod <= kUpscaleXess)
            AddTexts(pChoices, {kaUpscalerAa[config.UpscaleMethod]}, fUpper);
        return;
    }
    AddTexts(pChoices,
             {"PCGraphicsSettings_Off", "PCGraphicsSettings_SMAA", "PCGraphicsSettings_SMAAT2x",
              "PCGraphicsSettings_TAA"},
             fUpper);
    int32_t position = int32_t(config.AA);
    for (uint32_t i = 0; i < 3; ++i) {
        if (a.afUpscaler[i + 1])
            AddTexts(pChoices, {kaAaUpscalerEntry[i]}, fUpper);
        else if (i < 2 && kAaDlaa + i < config.AA)
            --position;
    }
    *pRaw = position;
}

void AntiAliasingSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    const SAvailability a = Availability();
    int32_t v = raw;
    for (uint32_t i = 0; i < 3; ++i)
        if (v >= int32_t(kAaDlaa + i) && !a.afUpscaler[i + 1])
            ++v;
    if (pConfig->UpscaleMethod == kUpscaleNone)
        pConfig->AA = uint32_t(v);
    Validate(pConfig);
}

bool AntiAliasingEnabled(const SQvGraphicsConfig &config)
{
    return config.UpscaleMethod == kUpscaleNone;
}

void FrameGenChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    const SAvailability a = Availability();
    AddTexts(pChoices, {kszOff}, fUpper);
    if (a.fFsrFrameGen)
        AddTexts(pChoices, {"PCDisplaySettings_FSRFRAMEGEN"}, fUpper);
    if (a.fDlssFrameGen)
        AddTexts(pChoices, {"PCDisplaySettings_DLSSG"}, fUpper);
    *pRaw = int32_t(config.FrameGen) - (config.FrameGen == kFrameGenDlss && !a.fFsrFrameGen ? 1 : 0);
}

void FrameGenSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    const SAvailability a = Availability();
    pConfig->FrameGen = raw == 1 && !a.fFsrFrameGen ? kFrameGenDlss : uint32_t(raw);
    Validate(pConfig);
}

bool FrameGenEnabled(const SQvGraphicsConfig &)
{
    const SAvailability a = Availability();
    return a.fDlssFrameGen || a.fFsrFrameGen;
}

void ReflexChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    const SAvailability a = Availability();
    if (config.FrameGen == kFrameGenDlss) {
        if (a.fReflex)
            AddTexts(pChoices, {kszOn, "PCDisplaySettings_OnPlusBoost"}, fUpper);
        *pRaw = config.ReflexMode == 0 ? 0 : int32_t(config.ReflexMode) - int32_t(kReflexOn);
        return;
    }
    AddTexts(pChoices, {kszOff, "PCDisplaySettings_OffWithMarkers"}, fUpper);
    if (a.fReflex)
        AddTexts(pChoices, {kszOn, "PCDisplaySettings_OnPlusBoost"}, fUpper);
    *pRaw = int32_t(config.ReflexMode);
}

void ReflexSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    pConfig->ReflexMode = uint32_t(raw) + (pConfig->FrameGen == kFrameGenDlss ? kReflexOn : 0);
}

bool ReflexEnabled(const SQvGraphicsConfig &)
{
    return Availability().fReflex;
}

} // namespace qv::pcopt
