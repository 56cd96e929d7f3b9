#include "ne/boot/appcallbacks.h"

#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"

namespace {

constexpr int kFlagMaxAnswered = 1;

CAppCallbacks s_appCallbacks;
CTextCallbacks s_textCallbacks;

} // namespace

void CAppCallbacks::OnDisplaySettingsApplied(const qv::SQvGraphicsConfig &)
{
    // The renderer takes the configuration in force from the application object each frame.
}

void CAppCallbacks::OnGraphicsConfigApplied(const qv::SQvGraphicsConfig &) {}

void CAppCallbacks::GetGpuDefaults(qv::SQvGpuDefaults *)
{
    // The render front end's GPU table joins with the renderer; the platform's defaults stand.
}

void CAppCallbacks::FillMemorySummary(char *pszText, size_t cch)
{
    if (pszText && cch)
        pszText[0] = '\0';
}

bool CTextCallbacks::FLookUpText(std::string *pOut, int flag, const char *pszKey)
{
    if (flag < 0 || flag > kFlagMaxAnswered || !pszKey)
        return false;
    // The game's text tables arrive with the language packs; until they are loaded no key has a
    // text.
    pOut->clear();
    return false;
}

CAppCallbacks *PAppCallbacks()
{
    return &s_appCallbacks;
}

CTextCallbacks *PTextCallbacks()
{
    return &s_textCallbacks;
}
