#include "ne/online/titleinfo.h"

#include "ne/boot/staticstr.h"
#include "ne/core/identity.h"

namespace {

constexpr int32_t kValueLanguageGroupDefault = 1;

// The text languages the title ships, by language id.
constexpr int kalanguageShipped[] = {1,  18, 3, 20, 7,  17, 2,  5,  4, 16, 8,  19, 23, 24,
                                     25, 30, 0, 9,  10, 11, 27, 14, 6, 12, 15, 13, 21};

} // namespace

SLanguageGroup LanguageGroupDefault()
{
    SLanguageGroup langgroup = {g_strLanguageGroupDefault, kValueLanguageGroupDefault, 0, 0};
    for (int language : kalanguageShipped) {
        langgroup.m_grfLanguage |= BitFromLanguage(language);
        if (!FLanguageUsesLatinFallback(language))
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
