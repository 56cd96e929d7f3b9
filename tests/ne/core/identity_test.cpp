#include "ne/converse/dialoguevoice.h"
#include "ne/core/identity.h"
#include "ne/script/basic.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t Bit(int language)
{
    return 1u << language;
}

// Every language but quebecois, romanian, vietnamese and indonesian.
constexpr uint32_t kgrfTextShipped = 0x7fffffffu & ~(Bit(22) | Bit(26) | Bit(28) | Bit(29));

// Stands in for the platform, the archives, the profile and the world while
// a test runs, and puts the links back afterwards.
class IdentityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_linksSaved = CGameTextLanguage::s_links;
        s_pfixture = this;
        CGameTextLanguage::s_links = {
            [] { return s_pfixture->m_languagePlatform; },
            [](const CStr &strName) {
                for (const std::string &str : s_pfixture->m_vstrArchive) {
                    if (str == strName.Psz())
                        return true;
                }
                return false;
            },
            [] { return s_pfixture->m_languageTextReq; },
            [] { return s_pfixture->m_languageVoiceReq; },
            [](CBasic *pobj) { s_pfixture->m_vpobjBound.push_back(pobj); },
            [] { ++s_pfixture->m_cMarginUpdate; },
            [] { return g_dialoguevoicetable.LanguageMask(); },
        };
    }
    void TearDown() override
    {
        CGameTextLanguage::s_links = m_linksSaved;
        g_dialoguevoicetable = CDialogueVoiceTable{};
        s_pfixture = nullptr;
    }

    static inline IdentityTest *s_pfixture = nullptr;
    SGameTextLanguageLinks m_linksSaved{};
    int m_languagePlatform = -1;
    std::vector<std::string> m_vstrArchive;
    int m_languageTextReq = -1;
    int m_languageVoiceReq = -1;
    std::vector<CBasic *> m_vpobjBound;
    int m_cMarginUpdate = 0;
};

} // namespace

TEST(Language, TextOnlyBitsAndFallbacks)
{
    for (int language : {0, 1, 2, 3, 4, 5, 7, 8, 16, 17, 20})
        EXPECT_FALSE(FLanguageTextOnly(language)) << language;
    for (int language : {-1, 6, 9, 18, 21, 22, 30, 31})
        EXPECT_TRUE(FLanguageTextOnly(language)) << language;

    EXPECT_EQ(BitFromLanguage(-1), 0u);
    EXPECT_EQ(BitFromLanguage(0), 1u);
    EXPECT_EQ(BitFromLanguage(30), 1u << 30);

    const int aPair[][2] = {{1, 18}, {2, 22}, {3, 20}, {7, 17}};
    for (const auto &pair : aPair) {
        EXPECT_EQ(FallbackLanguage(pair[0]), pair[1]);
        EXPECT_EQ(FallbackLanguage(pair[1]), pair[0]);
    }
    for (int language : {-1, 0, 4, 21, 30})
        EXPECT_EQ(FallbackLanguage(language), -1) << language;
}

TEST(GameTextLanguage, StartsFromTheShippedLanguages)
{
    CGameTextLanguage gtl;
    EXPECT_EQ(gtl.m_grfLanguageText, kgrfTextShipped);
    EXPECT_EQ(gtl.m_grfLanguageVoice, Bit(0) | Bit(1) | Bit(2) | Bit(3) | Bit(4) | Bit(5) | Bit(7) | Bit(8) |
                                          Bit(16) | Bit(17) | Bit(20));
    EXPECT_EQ(gtl.m_edition, -1);
    EXPECT_EQ(gtl.m_startRequest, -1);
    EXPECT_EQ(gtl.m_strContentId.Cch(), 36);
}

TEST_F(IdentityTest, DetectsInstalledVoiceArchives)
{
    m_vstrArchive = {"lang_german_audio", "lang_french_audio", "lang_nil_audio", "german_audio"};
    CGameTextLanguage gtl;
    gtl.m_bDetectFlag = 1;
    gtl.DetectLanguages();
    EXPECT_EQ(gtl.m_grfLanguageText, kgrfTextShipped);
    EXPECT_EQ(gtl.m_grfLanguageVoice, Bit(1) | Bit(2) | Bit(4));
    EXPECT_EQ(gtl.m_bDetectFlag, 0);

    // Without the archive service only English is there.
    CGameTextLanguage::s_links.pfnFArchiveFound = nullptr;
    gtl.DetectLanguages();
    EXPECT_EQ(gtl.m_grfLanguageVoice, Bit(1));
}

// The choice of derived, text and voice language, case by case.
TEST_F(IdentityTest, ResolvesLanguagesFromMasksAndRequests)
{
    struct SCase
    {
        const char *pszWhat;
        int languageSystem;
        int languageTextReq;
        int languageVoiceReq;
        uint32_t grfVoice;    // installed voice archives
        uint32_t grfDialogue; // 0: no dialogue table loaded
        int languageDerived;
        int languageText;
        int languageVoice;
        bool fVoiceFallback;
    };
    const SCase aCase[] = {
        {"french system, no voice", 22, -1, -1, Bit(1), 0, 2, 2, 1, true},
        {"german wants german voice", 4, -1, 4, Bit(1), 0, 4, 4, 1, true},
        {"german with german voice", 4, -1, 4, Bit(1) | Bit(4), 0, 4, 4, 4, false},
        {"british falls back to english voice", 18, -1, -1, Bit(1), 0, 18, 18, 1, true},
        {"english voice falls back to british", 1, -1, -1, Bit(18), 0, 1, 1, 18, true},
        {"requests win where supported", 2, 4, 3, Bit(1) | Bit(2) | Bit(3), 0, 2, 4, 3, false},
        {"unsupported requests are ignored", 2, 22, 9, Bit(1) | Bit(2), 0, 2, 2, 2, false},
        {"romanian has no fallback", 26, -1, -1, Bit(1), 0, 1, 1, 1, false},
        {"dialogue table lacks french", 2, -1, 2, Bit(1) | Bit(2), Bit(1), 2, 2, 1, true},
        {"nothing voiced at all", 2, -1, -1, 0, 0, 2, 2, 1, true},
    };
    for (const SCase &c : aCase) {
        CGameTextLanguage gtl;
        m_languagePlatform = c.languageSystem;
        m_languageTextReq = c.languageTextReq;
        m_languageVoiceReq = c.languageVoiceReq;
        gtl.m_grfLanguageVoice = c.grfVoice;
        g_dialoguevoicetable.m_fLoaded = c.grfDialogue != 0;
        g_dialoguevoicetable.m_grfLanguage = c.grfDialogue;
        gtl.InitBuildInfo();
        EXPECT_EQ(gtl.m_languageSystem, c.languageSystem) << c.pszWhat;
        EXPECT_EQ(gtl.m_languageDerived, c.languageDerived) << c.pszWhat;
        EXPECT_EQ(gtl.m_languageText, c.languageText) << c.pszWhat;
        EXPECT_EQ(gtl.m_languageVoice, c.languageVoice) << c.pszWhat;
        EXPECT_EQ(gtl.m_fVoiceFallback != 0, c.fVoiceFallback) << c.pszWhat;
    }
}

TEST_F(IdentityTest, PlatformWithoutLanguageKeepsTheStoredOne)
{
    CGameTextLanguage gtl;
    gtl.m_languageSystem = 3;
    m_languagePlatform = -1;
    gtl.InitBuildInfo();
    EXPECT_EQ(gtl.m_languageSystem, 3);
    CGameTextLanguage::s_links.pfnPlatformLanguageIndex = nullptr;
    gtl.InitBuildInfo();
    EXPECT_EQ(gtl.m_languageSystem, 3);
}

TEST_F(IdentityTest, BuildInfoFromTheContentIdentifier)
{
    CGameTextLanguage gtl;
    gtl.InitBuildInfo();
    EXPECT_STREQ(gtl.PBuildId()->Psz(), "ne_0515.2048s_main");
    EXPECT_EQ(gtl.m_region, 1);
    EXPECT_EQ(gtl.m_edition, 4);
    EXPECT_EQ(*gtl.PLocalUserId(), 0u);
    char achHost[256] = {};
    ASSERT_EQ(gethostname(achHost, sizeof(achHost) - 1), 0);
    EXPECT_STREQ(gtl.m_strComputerName.Psz(), achHost);
    ASSERT_EQ(gtl.m_idtable.m_aryId.C(), 1);
    EXPECT_EQ(gtl.m_idtable.m_aryId[0], 1);
    EXPECT_EQ(gtl.m_idtable.PFind(1), nullptr);

    struct SCase
    {
        const char *pszContentId;
        int region;
        int edition;
    };
    const SCase aCase[] = {
        {"HQ0001-qmrc00003_00-QUILLMARCHBASE00", 2, 6}, // title ids compare without case
        {"JQ0001-QMRC00002_00-QUILLMARCHBASE00", 3, 10},
        {"eQ0001-QMRC00004_00-QUILLMARCHBASE00", 0, 8}, // the region letter keeps its case
        {"UQ0001-QMRC00009_00-QUILLMARCHBASE00", 0, 9},
        {"E-short", 1, 9},
        {"", 0, 9},
    };
    for (const SCase &c : aCase) {
        gtl.m_strContentId = CStr(c.pszContentId);
        gtl.InitBuildInfo();
        EXPECT_EQ(gtl.m_region, c.region) << c.pszContentId;
        EXPECT_EQ(gtl.m_edition, c.edition) << c.pszContentId;
    }
    EXPECT_EQ(gtl.m_idtable.m_aryId.C(), 1); // the local player's id is added once
}

TEST_F(IdentityTest, FrameResetAndScreenMargins)
{
    CGameTextLanguage gtl;
    gtl.FrameReset();
    EXPECT_EQ(gtl.m_startRequest, 0);
    gtl.m_startRequest = 5;
    gtl.FrameReset();
    EXPECT_EQ(gtl.m_startRequest, 5);
    gtl.RefreshScreenMargins();
    EXPECT_EQ(m_cMarginUpdate, 1);
}

TEST_F(IdentityTest, IdTableTracksItsObjects)
{
    CIdTable idtable;
    idtable.AddId(1);
    idtable.AddId(7);
    idtable.AddId(7);
    CBasic objA, objB;

    idtable.SetObject(9, &objA); // not in the table: nothing, not even the count
    EXPECT_EQ(idtable.m_cChange, 0);
    EXPECT_EQ(objA.referrers.CEntry(), 0);

    idtable.SetObject(7, &objA);
    EXPECT_EQ(idtable.m_cChange, 1);
    EXPECT_EQ(idtable.PFind(7), &objA); // the first of the repeated ids
    EXPECT_EQ(idtable.m_arypobj[2], nullptr);
    EXPECT_TRUE(objA.referrers.FContains(&idtable.m_arypobj[1]));
    EXPECT_TRUE(m_vpobjBound.empty());

    idtable.SetObject(7, &objA); // counted again, registered once
    EXPECT_EQ(idtable.m_cChange, 2);
    EXPECT_EQ(objA.referrers.CEntry(), 1);

    idtable.SetObject(7, &objB);
    EXPECT_EQ(objA.referrers.CEntry(), 0);
    EXPECT_TRUE(objB.referrers.FContains(&idtable.m_arypobj[1]));

    // The local player's id rebinds the buttons that follow the local player.
    idtable.SetObject(1, &objA);
    idtable.SetObject(1, nullptr);
    EXPECT_EQ(m_vpobjBound, (std::vector<CBasic *>{&objA, nullptr}));
    EXPECT_EQ(objA.referrers.CEntry(), 0);
}

TEST_F(IdentityTest, DyingObjectLeavesTheIdTable)
{
    CIdTable idtable;
    idtable.AddId(1);
    {
        CBasic obj;
        idtable.SetObject(1, &obj);
        // Growing the table moves the slot; the registration follows it.
        for (int id = 2; id < 40; ++id)
            idtable.AddId(id);
        EXPECT_TRUE(obj.referrers.FContains(&idtable.m_arypobj[0]));
        EXPECT_EQ(idtable.PFind(1), &obj);
    }
    EXPECT_EQ(idtable.PFind(1), nullptr);
}
