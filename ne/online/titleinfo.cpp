#include "ne/online/titleinfo.h"

#include "ne/boot/staticstr.h"
#include "ne/core/identity.h"
#include "ne/core/language.h"

namespace {

constexpr int32_t kValueLanguageGroupDefault = 1;

} // namespace

SLanguageGroup LanguageGroupDefault()
{
    const uint32_t grfShipped = GrfTextLanguages();
    SLanguageGroup langgroup = {g_strLanguageGroupDefault, kValueLanguageGroupDefault, grfShipped, 0};
    for (int language = 0; language < kcLanguage; ++language) {
        if ((grfShipped & BitFromLanguage(language)) && !FLanguageUsesLatinFallback(language))
            langgroup.m_grfLanguageOwnFont |= BitFromLanguage(language);
    }
    return langgroup;
}

// The fixed texts are bound to their literals at compile time, so they are ready whatever
// order the source files' initialisers run in.
STitleInfo::STitleInfo()
    : m_strContentId(g_strStoreContentId.Psz()), m_strProduct(g_strTitleProduct),
      m_strVersion(g_strTitleVersion), m_strVersionApp(g_strTitleVersionApp),
      m_langgroupDefault(LanguageGroupDefault()), m_strBuildId(g_strBuildIdUnknown),
      m_strConsoleName(g_strConsoleNameUnknown)
{
}

STitleInfo g_titleinfo;
