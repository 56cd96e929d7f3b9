#pragma once

#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvpcoptions.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

// The building blocks of the option accessors, private to the option files. Every accessor works
// on the record it is given; the configuration in force is only read.
namespace qv::pcopt {

using Choices = std::vector<std::u16string>;

constexpr const char kszOff[] = "PCDisplaySettings_Off";
constexpr const char kszOn[] = "PCDisplaySettings_On";

// The localised text of a key; upper-case asks for the key's "_uppercase" variant first.
std::u16string Text(const char *pszKey, bool fUpper);
void AddTexts(Choices *pChoices, std::initializer_list<const char *> keys, bool fUpper);
std::u16string Number(const char *pszFormat, int32_t a, int32_t b = 0);
// The application's configuration in force, null without one.
const SQvGraphicsConfig *PApplied();
// Replaces the record by its validated copy.
void Validate(SQvGraphicsConfig *pConfig);

inline bool FPresent()
{
    return true;
}
inline bool FAbsent()
{
    return false;
}
inline bool FAlways(const SQvGraphicsConfig &)
{
    return true;
}
template <int V> float Constant(const SQvGraphicsConfig &)
{
    return float(V);
}

template <SQvPcOptionDef::PfnGetChoices F> int32_t Applied()
{
    const SQvGraphicsConfig *papplied = PApplied();
    if (!papplied)
        return 0;
    Choices choices;
    int32_t raw = 0;
    F(*papplied, false, &choices, &raw);
    return raw;
}

template <auto... Fields> void CopyFields(const SQvGraphicsConfig &from, SQvGraphicsConfig *pTo)
{
    ((pTo->*Fields = from.*Fields), ...);
}
template <auto... Fields> void CopyApplied(SQvGraphicsConfig *pConfig)
{
    if (const SQvGraphicsConfig *papplied = PApplied())
        CopyFields<Fields...>(*papplied, pConfig);
}
template <auto... Fields> void RestoreDefault(SQvGraphicsConfig *pConfig)
{
    if (const SQvGraphicsConfig *pdefaults = PDefaultSnapshot())
        CopyFields<Fields...>(*pdefaults, pConfig);
}

// Where an option's fields come from: the configuration in force, or the defaults.
struct SCopy
{
    SQvPcOptionDef::PfnCopyApplied applied;
    SQvPcOptionDef::PfnCopyApplied restore;
};
template <auto... Fields> constexpr SCopy Copy{CopyApplied<Fields...>, RestoreDefault<Fields...>};

// A list whose position is the field's value.
template <auto Field, const auto &Keys>
void FieldChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    for (const char *pszKey : Keys)
        pChoices->push_back(Text(pszKey, fUpper));
    *pRaw = int32_t(config.*Field);
}
template <auto Field> void FieldSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    using T = std::remove_reference_t<decltype(pConfig->*Field)>;
    pConfig->*Field = T(raw);
}

// Off and On over a flag.
template <auto Field>
void ToggleChoices(const SQvGraphicsConfig &config, bool fUpper, Choices *pChoices, int32_t *pRaw)
{
    AddTexts(pChoices, {kszOff, kszOn}, fUpper);
    *pRaw = config.*Field ? 1 : 0;
}
template <auto Field> void ToggleSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    pConfig->*Field = raw != 0;
}

// A slider over a field of 0..1 in tenths.
constexpr float kUnitStep = 0.1f;
float UnitFromRaw(int32_t raw);
template <auto Field> void UnitChoices(const SQvGraphicsConfig &config, bool, Choices *, int32_t *pRaw)
{
    *pRaw = int32_t(config.*Field * 100.0f);
}
template <auto Field> void UnitSet(SQvGraphicsConfig *pConfig, int32_t raw)
{
    pConfig->*Field = UnitFromRaw(raw);
}
template <auto Field> void UnitUp(SQvGraphicsConfig *pConfig)
{
    const float v = pConfig->*Field + kUnitStep;
    pConfig->*Field = v >= 1.0f ? 1.0f : v;
}
template <auto Field> void UnitDown(SQvGraphicsConfig *pConfig)
{
    const float v = pConfig->*Field - kUnitStep;
    pConfig->*Field = v > 0.0f ? v : 0.0f;
}

// Display options.
void WindowModeChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void WindowModeSet(SQvGraphicsConfig *, int32_t);
void MonitorChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void MonitorSet(SQvGraphicsConfig *, int32_t);
void ResolutionChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void ResolutionSet(SQvGraphicsConfig *, int32_t);
bool ResolutionEnabled(const SQvGraphicsConfig &);
void RefreshChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void RefreshSet(SQvGraphicsConfig *, int32_t);
bool RefreshEnabled(const SQvGraphicsConfig &);
void AspectChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void VSyncChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void VSyncSet(SQvGraphicsConfig *, int32_t);
bool VSyncEnabled(const SQvGraphicsConfig &);
void DrsChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void DrsSet(SQvGraphicsConfig *, int32_t);
void HdrSet(SQvGraphicsConfig *, int32_t);
bool HdrEnabled(const SQvGraphicsConfig &);
bool HdrSliderEnabled(const SQvGraphicsConfig &);
void MaxNitsChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void MaxNitsSet(SQvGraphicsConfig *, int32_t);
void MaxNitsUp(SQvGraphicsConfig *);
void MaxNitsDown(SQvGraphicsConfig *);
void PaperWhiteChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void PaperWhiteSet(SQvGraphicsConfig *, int32_t);
void PaperWhiteUp(SQvGraphicsConfig *);
void PaperWhiteDown(SQvGraphicsConfig *);

// Upscaling, anti-aliasing, frame generation and latency.
void UpscaleMethodChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void UpscaleMethodSet(SQvGraphicsConfig *, int32_t);
void UpscaleQualityChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void UpscaleQualitySet(SQvGraphicsConfig *, int32_t);
bool UpscaleQualityEnabled(const SQvGraphicsConfig &);
bool UpscaleSharpnessEnabled(const SQvGraphicsConfig &);
void AntiAliasingChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void AntiAliasingSet(SQvGraphicsConfig *, int32_t);
bool AntiAliasingEnabled(const SQvGraphicsConfig &);
void FrameGenChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void FrameGenSet(SQvGraphicsConfig *, int32_t);
bool FrameGenEnabled(const SQvGraphicsConfig &);
void ReflexChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void ReflexSet(SQvGraphicsConfig *, int32_t);
bool ReflexEnabled(const SQvGraphicsConfig &);

// Quality.
void PresetChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void PresetSet(SQvGraphicsConfig *, int32_t);
void PresetCopyApplied(SQvGraphicsConfig *);
void PresetRestoreDefault(SQvGraphicsConfig *);
void TextureQualityChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void FovChoices(const SQvGraphicsConfig &, bool, Choices *, int32_t *);
void FovSet(SQvGraphicsConfig *, int32_t);
void FovUp(SQvGraphicsConfig *);
void FovDown(SQvGraphicsConfig *);

} // namespace qv::pcopt
