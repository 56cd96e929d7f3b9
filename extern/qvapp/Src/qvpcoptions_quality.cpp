#include "extern/qvapp/Src/qvconfigdialog.h"
#include "extern/qvapp/Src/qvpcoptions_access.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"

namespace qv::pcopt {
namespace {

// Field of view: 0.75..1.25 on positions 0..100.
constexpr float kFovLow = 0.75f;
constexpr float kFovHigh = 1.25f;
constexpr float kFovSpan = 0.5f;
constexpr float kFovStep = 0.01f;

} // namespace

void PresetChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    IQvSettings *psettings = GetSettings();
    const int level = psettings ? psettings->MatchPreset(config) : kPresetCustom;
    AddTexts(pChoices,
             {"PCGraphicsSettings_VeryLow", "PCGraphicsSettings_Low", "PCGraphicsSettings_Medium",
              "PCGraphicsSettings_High", "PCGraphicsSettings_VeryHigh"},
             fUpper);
    if (level == kPresetCustom)
        AddTexts(pChoices, {"PCGraphicsSettings_Custom"}, fUpper);
    *pRaw = level;
}

void PresetSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    IQvSettings *psettings = GetSettings();
    if (!psettings || raw < 0 || raw >= kcPresetLevel)
        return; // Custom is not a preset to apply
    const int before = psettings->MatchPreset(*pConfig);
    psettings->ApplyPreset(raw, pConfig);
    if (raw != before)
        if (IQvConfigDialog *pdialog = GetConfigDialog())
            pdialog->RefreshAfterPresetChange();
}

void PresetCopyApplied(SQvGraphicsConfig *pConfig)
{
    if (const SQvGraphicsConfig *papplied = PApplied())
        CopyPresetFields(*papplied, pConfig);
}

void PresetRestoreDefault(SQvGraphicsConfig *pConfig)
{
    IQvSettings *psettings = GetSettings();
    if (const SQvGraphicsConfig *pdefaults = PDefaultSnapshot(); pdefaults && psettings)
        PresetSet(pConfig, psettings->MatchPreset(*pdefaults));
}

void TextureQualityChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    AddTexts(pChoices, {"PCGraphicsSettings_Low", "PCGraphicsSettings_Medium", "PCGraphicsSettings_High"},
             fUpper);
    IQvSettings *psettings = GetSettings();
    const IQvTextureArchiveQuery *pquery = psettings ? psettings->PTextureArchiveQuery() : nullptr;
    if (!pquery || pquery->FIsInstalled())
        AddTexts(pChoices, {"PCGraphicsSettings_VeryHigh"}, fUpper);
    *pRaw = int32_t(config.TextureQuality);
}

void FovChoices(const SQvGraphicsConfig &config, bool, Choices *, int32_t *pRaw)
{
    *pRaw = int32_t((config.FOVCorrection - kFovLow) * 200.0f + 0.5f);
}

void FovSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    pConfig->FOVCorrection = UnitFromRaw(raw) * kFovSpan + kFovLow;
}

void FovUp(SQvGraphicsConfig *pConfig)
{
    const float v = pConfig->FOVCorrection + kFovStep;
    pConfig->FOVCorrection = v >= kFovHigh ? kFovHigh : v;
}

void FovDown(SQvGraphicsConfig *pConfig)
{
    const float v = pConfig->FOVCorrection - kFovStep;
    pConfig->FOVCorrection = v > kFovLow ? v : kFovLow;
}

} // namespace qv::pcopt
