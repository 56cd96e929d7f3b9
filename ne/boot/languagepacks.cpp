#include "ne/boot/languagepacks.h"

#include "ne/core/identity.h"
#include "ne/core/language.h"
#include "ne/core/str.h"
#include "ne/file/archivemgr.h"
#include "ne/file/famgr.h"
#include "ne/file/packset.h"

namespace {

constexpr int32_t kkindPackText = 7;
constexpr int32_t kkindPackVoice = 21;
constexpr int32_t kLanguagePackPriority = 6;

// Asks for the pack when it is installed.
void LoadLanguagePack(const CStr &strName, int32_t kind)
{
    if (!CArchiveMgr::FPackFileExists(strName.Psz(), kind))
        return;
    // Packs cannot be loaded yet, so no ticket comes back to hold or release.
    PPackLoadByName(&g_packset, strName.Psz(), kind, kstatePackSpawned, kusFaClockOrigin /* due at once */,
                    kLanguagePackPriority);
}

} // namespace

void LoadLanguagePacks()
{
    g_gametextlanguage.Resolve();
    CStr strName;
    LoadLanguagePack(*FormatTextLangName(&strName, g_gametextlanguage.m_languageText), kkindPackText);
    LoadLanguagePack(*FormatAudioLangName(&strName, g_gametextlanguage.m_languageVoice), kkindPackVoice);
    static constexpr int32_t s_akind[] = {kkindPackText, kkindPackVoice};
    g_packset.PageInLoop(s_akind, int(sizeof(s_akind) / sizeof(s_akind[0])));
}

void LoadStartupLanguagePacks()
{
    const int32_t scopePrev = g_scopeBlockingLoad;
    g_scopeBlockingLoad = kscopeBlockingLoadStartup;
    LoadLanguagePacks();
    g_scopeBlockingLoad = scopePrev;
}

void RunPackStartupHooks()
{
    // The start-up handlers run on the entries of the first loaded pack; no pack can be
    // loaded yet, so there is none to walk.
    LoadStartupLanguagePacks();
}
