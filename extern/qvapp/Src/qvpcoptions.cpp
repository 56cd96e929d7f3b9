#include "extern/qvapp/Src/qvpcoptions.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvpcoptions_access.h"
#include "extern/qvapp/Src/qvservices.h"

#include <cmath>
#include <cstdio>

namespace qv {
namespace {

constexpr int kTextFlags = 0;
constexpr char kszUpperSuffix[] = "_uppercase";

// The two HDR brightness sliders keep a finer raw scale.
constexpr int32_t kKeyHdrMaxNits = 2018;
constexpr int32_t kKeyHdrPaperWhite = 2021;
constexpr int32_t kRawScaleFine = 10000;
constexpr int32_t kRawScale = 100;

// The options menu's defaults; main thread (the menus run there).
SQvGraphicsConfig *s_pDefaultSnapshot = nullptr;

} // namespace

const SQvGraphicsConfig *PDefaultSnapshot()
{
    return s_pDefaultSnapshot;
}

void CreateDefaultSnapshot()
{
    if (s_pDefaultSnapshot)
        return;
    s_pDefaultSnapshot = new SQvGraphicsConfig;
    ApplyPlatformDisplayDefaults(s_pDefaultSnapshot);
}

void FreeDefaultSnapshot()
{
    delete s_pDefaultSnapshot;
    s_pDefaultSnapshot = nullptr;
}

namespace pcopt {

std::u16string Text(const char *pszKey, bool fUpper)
{
    return PcOptionText(pszKey, fUpper);
}

void AddTexts(Choices *pChoices, std::initializer_list<const char *> keys, bool fUpper)
{
    for (const char *pszKey : keys)
        pChoices->push_back(Text(pszKey, fUpper));
}

std::u16string Number(const char *pszFormat, int32_t a, int32_t b)
{
    char sz[256];
    std::snprintf(sz, sizeof(sz), pszFormat, a, b);
    return std::u16string(sz, sz + std::char_traits<char>::length(sz));
}

const SQvGraphicsConfig *PApplied()
{
    IQvApp *papp = GetApp();
    return papp ? papp->PGraphicsConfig() : nullptr;
}

void Validate(SQvGraphicsConfig *pConfig)
{
    ValidateGraphicsConfig(pConfig, *pConfig);
}

float UnitFromRaw(int32_t raw)
{
    return std::clamp(float(raw) * 0.01f + 0.001f, 0.0f, 1.0f);
}

} // namespace pcopt

std::u16string PcOptionText(const char *pszKey, bool fUpper)
{
    if (fUpper) {
        const std::string upper = std::string(pszKey) + kszUpperSuffix;
        std::u16string text = LocalizedTextW(upper.c_str(), kTextFlags);
        if (!text.empty())
            return text;
    }
    return LocalizedTextW(pszKey, kTextFlags);
}

const SQvPcOptionDef *PFindPcOptionDef(int32_t key)
{
    for (const QvPcOptionMap *pmap : {&g_displayOptionDefs, &g_graphicsOptionDefs}) {
        const auto it = pmap->find(key);
        if (it != pmap->end())
            return &it->second;
    }
    return nullptr;
}

int32_t PcOptionRawScale(int32_t key)
{
    return key == kKeyHdrMaxNits || key == kKeyHdrPaperWhite ? kRawScaleFine : kRawScale;
}

int32_t PcOptionDisplayedValue(int32_t key, const SQvPcOptionDef &def, const SQvGraphicsConfig &config,
                               int32_t raw)
{
    const float max = def.Maximum ? def.Maximum(config) : 0.0f;
    const float min = def.Minimum ? def.Minimum(config) : 0.0f;
    const float k = 1.0f / float(PcOptionRawScale(key));
    return int32_t(std::lround(float(raw) * k * (max - min) + min));
}

int32_t PcOptionRawFromFraction(int32_t key, float fraction)
{
    return int32_t(fraction * float(PcOptionRawScale(key)));
}

int32_t PcOptionCurrent(const SQvPcOptionDef &def, const SQvGraphicsConfig &config)
{
    pcopt::Choices choices;
    int32_t raw = 0;
    if (def.GetChoices)
        def.GetChoices(config, false, &choices, &raw);
    return raw;
}

} // namespace qv
