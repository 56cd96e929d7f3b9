#include "ne/core/identity.h"

#include "ne/core/language.h"

#include <unistd.h>

namespace {

// The languages the product ships text for.
constexpr const char *kapszTextLanguage[] = {
    "arabic",     "brazilian", "british",  "chinese", "chinese_s", "croatian",  "czech",
    "danish",     "dutch",     "english",  "finnish", "french",    "german",    "greek",
    "hungarian",  "italian",   "japanese", "korean",  "latino",    "norwegian", "polish",
    "portuguese", "russian",   "spanish",  "swedish", "thai",      "turkish",
};

constexpr int kLanguageEnglish = 1;
constexpr uint32_t kgrfVoiceAlways = 1u << kLanguageEnglish;
constexpr uint32_t kgrfEveryLanguage = ~0u;

// The build id's parts: "ne_" version, platform letter, "_" branch.
constexpr char kszBuildVersion[] = "0515.2048";
constexpr char kszBuildPlatform[] = "s";
constexpr char kszBuildBranch[] = "main";

constexpr char kszContentId[] = "EQ0001-QMRC00001_00-QUILLMARCHBASE00";
constexpr int kcchContentId = 36;
static_assert(sizeof(kszContentId) - 1 == kcchContentId);
constexpr char kszTitleName[] = "Quillmarch";
constexpr int kichTitleId = 7;
constexpr int kcchTitleId = 9;

// The product's editions by title identifier.
struct SEditionRow
{
    const char *pszTitleId;
    int edition;
};
constexpr SEditionRow kaeditionrow[] = {
    {"QMRC00001", 4},
    {"QMRC00002", 10},
    {"QMRC00003", 6},
    {"QMRC00004", 8},
};
constexpr int kEditionUnknown = 9;

constexpr int kcbComputerName = 256;
constexpr int kIdLocalPlayer = 1;

uint32_t GrfVoicedOf(uint32_t grfLanguage)
{
    uint32_t grf = 0;
    for (int language = 0; language < kcLanguage; ++language) {
        if ((grfLanguage & BitFromLanguage(language)) && !FLanguageTextOnly(language))
            grf |= BitFromLanguage(language);
    }
    return grf;
}

int RegionOf(char chRegion)
{
    switch (chRegion) {
    case 'E':
        return 1;
    case 'H':
        return 2;
    case 'J':
        return 3;
    default:
        return 0;
    }
}

int EditionOf(const CStr &strContentId)
{
    if (strContentId.Cch() < kichTitleId + kcchTitleId)
        return kEditionUnknown;
    const CStr strTitleId(strContentId.Psz() + kichTitleId, kcchTitleId);
    for (const SEditionRow &row : kaeditionrow) {
        if (CompareSzNoCase(strTitleId.Psz(), row.pszTitleId) == 0)
            return row.edition;
    }
    return kEditionUnknown;
}

} // namespace

constinit SGameTextLanguageLinks CGameTextLanguage::s_links = {};

CGameTextLanguage g_gametextlanguage;

uint32_t GrfTextLanguages()
{
    uint32_t grf = 0;
    for (const char *pszName : kapszTextLanguage)
        grf |= BitFromLanguage(LanguageIndexFromName(pszName));
    return grf;
}

bool FLanguageTextOnly(int language)
{
    switch (language) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 16:
    case 17:
    case 20:
        return false;
    default:
        return true;
    }
}

uint32_t BitFromLanguage(int language)
{
    if (language < 0 || language >= 32)
        return 0;
    return 1u << language;
}

bool FLanguageUsesLatinFallback(int language)
{
    switch (language) {
    case 0:
    case 8:
    case 9:
    case 10:
    case 11:
    case 21:
    case 25:
    case 27:
        return false;
    default:
        return true;
    }
}

int FallbackLanguage(int language)
{
    static constexpr int s_aPair[][2] = {{1, 18}, {2, 22}, {3, 20}, {7, 17}};
    for (const auto &pair : s_aPair) {
        if (language == pair[0])
            return pair[1];
        if (language == pair[1])
            return pair[0];
    }
    return -1;
}

CIdTable::CIdTable() : m_aryId(MEMK_Ary), m_arypobj(MEMK_Ary) {}

CIdTable::~CIdTable() = default;

CBasic *CIdTable::PFind(int id) const
{
    for (int i = 0; i < m_aryId.C(); ++i) {
        if (m_aryId[i] == id)
            return m_arypobj[i];
    }
    return nullptr;
}

void CIdTable::SetObject(int id, CBasic *pobj)
{
    int i = 0;
    while (i < m_aryId.C() && m_aryId[i] != id)
        ++i;
    if (i == m_aryId.C())
        return;

    SetTrackedRef(&m_arypobj[i], pobj);
    ++m_cChange;
    if (id == m_aryId[0] && CGameTextLanguage::s_links.pfnBindLocalPlayerButtons)
        CGameTextLanguage::s_links.pfnBindLocalPlayerButtons(pobj);
}

void CIdTable::AddId(int id)
{
    m_aryId.Append(id);
    m_arypobj.Append(nullptr);
}

CGameTextLanguage::CGameTextLanguage()
    : m_strContentId(kszContentId), m_strTitleName(kszTitleName), m_grfLanguageText(GrfTextLanguages()),
      m_grfLanguageVoice(GrfVoicedOf(m_grfLanguageText))
{
}

void CGameTextLanguage::DetectLanguages()
{
    m_grfLanguageText = GrfTextLanguages();
    m_grfLanguageVoice = kgrfVoiceAlways;
    for (int language = 0; language < kcLanguage; ++language) {
        CStr strName;
        FormatAudioLangName(&strName, language);
        if (s_links.pfnFArchiveFound && s_links.pfnFArchiveFound(strName))
            m_grfLanguageVoice |= BitFromLanguage(language);
    }
    m_bDetectFlag = 0;
}

void CGameTextLanguage::InitBuildInfo()
{
    CStr::Format(&m_strBuildId, "ne_%s%s_%s", kszBuildVersion, kszBuildPlatform, kszBuildBranch);
    m_region = RegionOf(m_strContentId.Psz()[0]);
    m_edition = EditionOf(m_strContentId);
    const int languagePlatform = s_links.pfnPlatformLanguageIndex ? s_links.pfnPlatformLanguageIndex() : -1;
    if (languagePlatform != -1)
        m_languageSystem = languagePlatform;
    Resolve();

    char achName[kcbComputerName] = {};
    if (gethostname(achName, sizeof(achName)) != 0)
        achName[0] = 0;
    achName[kcbComputerName - 1] = 0;
    m_strComputerName = CStr(achName);

    if (m_idtable.m_aryId.FEmpty())
        m_idtable.AddId(kIdLocalPlayer);
    m_abRenderFlag[0] = 0;
    m_abRenderFlag[1] = 0;
}

void CGameTextLanguage::Resolve()
{
    const uint32_t grfAny = m_grfLanguageText | m_grfLanguageVoice;
    m_fVoiceFallback = 0;
    m_languageDerived = m_languageSystem;
    if (!(BitFromLanguage(m_languageDerived) & grfAny)) {
        const int languageFallback = FallbackLanguage(m_languageDerived);
        m_languageDerived =
            (BitFromLanguage(languageFallback) & grfAny) ? languageFallback : m_languageDefault;
    }

    const int languageTextReq = s_links.pfnRequestedTextLanguage ? s_links.pfnRequestedTextLanguage() : -1;
    m_languageText =
        (BitFromLanguage(languageTextReq) & m_grfLanguageText) ? languageTextReq : m_languageDerived;

    const uint32_t grfVoiced =
        s_links.pfnVoiceLanguageMask ? s_links.pfnVoiceLanguageMask() : kgrfEveryLanguage;
    const uint32_t grfVoice = m_grfLanguageVoice & grfVoiced;
    const int languageVoiceReq = s_links.pfnRequestedVoiceLanguage ? s_links.pfnRequestedVoiceLanguage() : -1;
    if (BitFromLanguage(languageVoiceReq) & grfVoice) {
        m_languageVoice = languageVoiceReq;
    } else if (BitFromLanguage(m_languageDerived) & grfVoice) {
        m_languageVoice = m_languageDerived;
    } else {
        m_fVoiceFallback = 1;
        const int languageFallback = FallbackLanguage(m_languageDerived);
        if (BitFromLanguage(languageFallback) & grfVoice)
            m_languageVoice = languageFallback;
        else if (BitFromLanguage(m_languageDefault) & grfVoice)
            m_languageVoice = m_languageDefault;
        else
            m_languageVoice = kLanguageEnglish;
    }
}

void CGameTextLanguage::FrameReset()
{
    if (m_startRequest == -1)
        m_startRequest = 0;
}

const uint32_t *CGameTextLanguage::PLocalUserId() const
{
    static constexpr uint32_t s_idLocalUser = 0;
    return &s_idLocalUser;
}

void CGameTextLanguage::RefreshScreenMargins()
{
    if (s_links.pfnUpdateScreenMargins)
        s_links.pfnUpdateScreenMargins();
}

int ILanguageCur()
{
    return g_gametextlanguage.m_languageText;
}

bool FLanguageFlag(const CGameTextLanguage &gametextlanguage)
{
    return gametextlanguage.m_bDetectFlag != 0;
}
