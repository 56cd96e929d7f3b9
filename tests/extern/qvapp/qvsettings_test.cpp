#include "extern/qvapp/Src/qvsettings.h"
#include "extern/standin/registry/registry.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace qv;

// Reads a value straight from the registry: its type and raw 32-bit content or text.
struct SRawValue
{
    uint32_t type = 0;
    int32_t dw = 0;
    std::string text;
};

bool FReadRaw(const char *pszSection, const char *pszName, SRawValue *pOut)
{
    const std::string path = std::string(kszProductRegistryKey) + "\\" + pszSection;
    reg::HKey hk = nullptr;
    if (reg::OpenKey(reg::CurrentUser(), path.c_str(), &hk) != reg::kOk)
        return false;
    char buf[256] = {};
    uint32_t cb = sizeof(buf);
    const bool fOk = reg::QueryValue(hk, pszName, &pOut->type, buf, &cb) == reg::kOk;
    reg::CloseKey(hk);
    std::memcpy(&pOut->dw, buf, sizeof(pOut->dw));
    pOut->text = buf;
    return fOk;
}

class QvSettings : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_pstore->Init()); }

    // A new store over the saved file, as after a restart of the program.
    std::unique_ptr<IQvSettings> Restart()
    {
        reg::Unload();
        std::unique_ptr<IQvSettings> pstore(NewSettings());
        pstore->Init();
        return pstore;
    }

    qmtest::ScopedHome m_home{"settings"};
    std::unique_ptr<IQvSettings> m_pstore{NewSettings()};
};

TEST_F(QvSettings, FloatsAreStoredAsThousandthsTruncatedTowardZero)
{
    const struct
    {
        float value;
        int32_t stored;
        float readBack;
    } aCase[] = {
        {0.0225f, 22, 0.022f},
        {-0.5f, -500, -0.5f},
        {1.9999f, 1999, 1.999f},
        {-1.9999f, -1999, -1.999f},
        {1e12f, INT32_MAX, 2147483.647f},
        {-1e12f, INT32_MIN, -2147483.648f},
    };
    for (const auto &c : aCase) {
        ASSERT_TRUE(m_pstore->SetFloat("Value", kSectionInput, c.value));
        SRawValue raw;
        ASSERT_TRUE(FReadRaw("Input", "Value", &raw));
        EXPECT_EQ(raw.type, reg::kTypeDword);
        EXPECT_EQ(raw.dw, c.stored) << c.value;
        float f = 0;
        ASSERT_TRUE(Restart()->GetFloat("Value", kSectionInput, &f));
        EXPECT_FLOAT_EQ(f, c.readBack);
    }
}

TEST_F(QvSettings, ReadsWithADefaultWriteTheDefaultBack)
{
    bool f = false;
    const bool fDefault = true;
    ASSERT_TRUE(m_pstore->GetBoolOrDefault("FirstRun", kSectionRoot, &f, &fDefault));
    EXPECT_TRUE(f);
    SRawValue raw;
    ASSERT_TRUE(FReadRaw("", "FirstRun", &raw));
    EXPECT_EQ(raw.type, reg::kTypeDword);
    EXPECT_EQ(raw.dw, 1);

    std::string text;
    ASSERT_TRUE(m_pstore->GetStringOrDefault("Language", kSectionRoot, &text, "en"));
    EXPECT_EQ(text, "en");
    ASSERT_TRUE(FReadRaw("", "Language", &raw));
    EXPECT_EQ(raw.type, reg::kTypeSz);
    EXPECT_EQ(raw.text, "en");

    // A stored value wins over the default.
    const int32_t iDefault = 5;
    int32_t i = 0;
    ASSERT_TRUE(m_pstore->SetInt("Sensitivity", kSectionInput, -3));
    ASSERT_TRUE(m_pstore->GetIntOrDefault("Sensitivity", kSectionInput, &i, &iDefault));
    EXPECT_EQ(i, -3);

    // A text whose stored type is not text counts as missing and is replaced by the default.
    ASSERT_TRUE(m_pstore->SetInt("Name", kSectionInput, 7));
    std::string name;
    ASSERT_TRUE(Restart()->GetStringOrDefault("Name", kSectionInput, &name, "player"));
    EXPECT_EQ(name, "player");
    ASSERT_TRUE(FReadRaw("Input", "Name", &raw));
    EXPECT_EQ(raw.type, reg::kTypeSz);
}

TEST_F(QvSettings, ValuesSurviveARestart)
{
    ASSERT_TRUE(m_pstore->SetString("Language", kSectionRoot, "de"));
    ASSERT_TRUE(m_pstore->SetUInt("Monitor", kSectionRoot, 4000000000u));
    ASSERT_TRUE(m_pstore->SetBool("Invert", kSectionInput, true));

    std::unique_ptr<IQvSettings> pstore = Restart();
    std::string text;
    uint32_t u = 0;
    bool f = false;
    ASSERT_TRUE(pstore->GetString("Language", kSectionRoot, &text));
    ASSERT_TRUE(pstore->GetUInt("Monitor", kSectionRoot, &u));
    ASSERT_TRUE(pstore->GetBool("Invert", kSectionInput, &f));
    EXPECT_EQ(text, "de");
    EXPECT_EQ(u, 4000000000u);
    EXPECT_TRUE(f);
    EXPECT_FALSE(pstore->GetBool("Invert", kSectionGraphics, &f)); // sections are apart
}

TEST_F(QvSettings, OneCacheEntryServesBothKindsButNotBothSpellings)
{
    ASSERT_TRUE(m_pstore->SetString("Mixed", kSectionRoot, "text"));
    int32_t i = -1;
    ASSERT_TRUE(m_pstore->GetInt("Mixed", kSectionRoot, &i));
    EXPECT_EQ(i, 0);

    // The registry ignores letter case; the cache does not.
    ASSERT_TRUE(m_pstore->SetInt("Volume", kSectionRoot, 80));
    ASSERT_TRUE(m_pstore->GetInt("VOLUME", kSectionRoot, &i));
    EXPECT_EQ(i, 80);
    ASSERT_TRUE(m_pstore->SetInt("VOLUME", kSectionRoot, 20));
    ASSERT_TRUE(m_pstore->GetInt("Volume", kSectionRoot, &i));
    EXPECT_EQ(i, 80);
    ASSERT_TRUE(Restart()->GetInt("Volume", kSectionRoot, &i));
    EXPECT_EQ(i, 20);
}

TEST_F(QvSettings, MissingValuesAndBadAddressesLeaveTheOutputAlone)
{
    int32_t i = 11;
    EXPECT_FALSE(m_pstore->GetInt("Nothing", kSectionRoot, &i));
    EXPECT_FALSE(m_pstore->SetInt("X", kcSettingsSection, 1));
    EXPECT_FALSE(m_pstore->GetInt("X", -1, &i));
    EXPECT_FALSE(m_pstore->GetInt(nullptr, kSectionRoot, &i));
    EXPECT_EQ(i, 11);
}

TEST_F(QvSettings, AFailedWriteIsReportedAndKeepsTheOldValue)
{
    ASSERT_TRUE(m_pstore->SetInt("VSync", kSectionGraphics, 1));
    // A folder in the way of the store's lock makes every save fail.
    std::filesystem::remove(reg::StoreFilePath() + ".lock");
    std::filesystem::create_directories(reg::StoreFilePath() + ".lock");
    EXPECT_FALSE(m_pstore->SetInt("VSync", kSectionGraphics, 0));
    EXPECT_FALSE(m_pstore->SetString("Language", kSectionRoot, "fr"));
    int32_t i = 0;
    ASSERT_TRUE(m_pstore->GetInt("VSync", kSectionGraphics, &i));
    EXPECT_EQ(i, 1);
    const int32_t iDefault = 9;
    EXPECT_FALSE(m_pstore->GetIntOrDefault("Fresh", kSectionGraphics, &i, &iDefault));
    EXPECT_EQ(i, 9);
}

TEST_F(QvSettings, DisplayRecordRoundTripsThroughTheGraphicsSection)
{
    SQvGraphicsConfig config;
    InitGraphicsConfig(&config);
    SQvGraphicsConfig untouched = config;
    EXPECT_FALSE(m_pstore->ReadDisplayRecord(&untouched, false));
    EXPECT_TRUE(GraphicsConfigEquals(untouched, config));

    config.WindowLeft = -200;
    config.FOVCorrection = 1.1f;
    config.HDRMaxNits = 600.0f;
    config.HDRPaperWhite = 200.0f;
    config.Bloom = false;
    config.TextureQuality = 3;
    ASSERT_TRUE(m_pstore->WriteDisplayRecord(config, false));

    SRawValue raw;
    ASSERT_TRUE(FReadRaw("Graphics", "HDRPaperWhite", &raw));
    EXPECT_EQ(uint32_t(raw.dw), 1128792064u);
    ASSERT_TRUE(FReadRaw("Graphics", "HDRMaxNits", &raw));
    EXPECT_EQ(raw.dw, 600000);
    EXPECT_FALSE(FReadRaw("Graphics", "DirectX12", &raw));

    SQvGraphicsConfig back;
    InitGraphicsConfig(&back);
    ASSERT_TRUE(Restart()->ReadDisplayRecord(&back, false));
    EXPECT_EQ(back.WindowLeft, -200);
    EXPECT_FLOAT_EQ(back.FOVCorrection, 1.1f);
    EXPECT_EQ(back.HDRPaperWhite, 200.0f);
    EXPECT_TRUE(GraphicsConfigEquals(back, config));
}

TEST_F(QvSettings, KeyTableAndTextFormFollowTheFixedOrder)
{
    SQvGraphicsConfig config;
    InitGraphicsConfig(&config);
    std::string text;
    ASSERT_TRUE(m_pstore->WriteSettingsText(config, &text));
    std::vector<std::string> lines;
    for (size_t ich = 0, ichEnd; (ichEnd = text.find("\r\n", ich)) != std::string::npos; ich = ichEnd + 2)
        lines.push_back(text.substr(ich, ichEnd - ich));
    ASSERT_EQ(lines.size(), size_t(kcGraphicsConfigKey));
    EXPECT_EQ(text.size(), text.rfind("\r\n") + 2);
    EXPECT_EQ(lines.front(), "Fullscreen=true");
    EXPECT_EQ(lines[11], "AspectRatio=0.000000");
    EXPECT_EQ(lines[52], "HDRPaperWhite=1128792064");
    EXPECT_EQ(lines.back(), "ProcessWorkingSetSize=0");

    ASSERT_NE(m_pstore->FindKey("HDRMaxNits"), nullptr);
    EXPECT_EQ(m_pstore->FindKey("HDRMaxNits")->kind, kSettingFloat);
    EXPECT_EQ(m_pstore->FindKey("hdrmaxnits"), nullptr);
    int cKey = 0;
    m_pstore->ForEachKey(
        &config, [](void *pv, const char *, void *, QvSettingKind) { ++*static_cast<int *>(pv); }, &cKey);
    EXPECT_EQ(cKey, kcGraphicsConfigKey);
}

TEST_F(QvSettings, TextFormParsesBackToTheSameRecord)
{
    SQvGraphicsConfig config;
    InitGraphicsConfig(&config);
    config.Monitor = 2;
    config.WindowTop = -40;
    config.Contrast = 0.25f;
    config.HDRPaperWhite = 123.456f;
    config.WaterCaustics = false;
    std::string text;
    m_pstore->WriteSettingsText(config, &text);
    SQvGraphicsConfig back;
    ASSERT_TRUE(m_pstore->ParseSettingsText(&back, text.c_str(), nullptr));
    EXPECT_TRUE(GraphicsConfigEquals(back, config));
    EXPECT_EQ(back.HDRPaperWhite, 123.456f);
}

TEST_F(QvSettings, TextFormRejectsMalformedLinesWithoutChangingTheOutput)
{
    const struct
    {
        const char *pszText;
        bool fOk;
        const char *pszError;
    } aCase[] = {
        {"Monitor= 3\r\nVSync=0", true, ""},
        {"Monitor=3", true, ""},
        {"Fullscreen=  false\n\n\rHDR=true\r\n", true, ""},
        {"Monitor 3", false, "Missing equality sign in: \"Monitor 3\"."},
        {"Fullscreen =true", false, "Unknown parameter found: \"Fullscreen =true\"."},
        {"Fullscreen=1", false, "Error while reading \"Fullscreen=1\"."},
        {"Monitor=x", false, "Error while reading \"Monitor=x\"."},
        {"Monitor=-1", false, "Error while reading \"Monitor=-1\"."},
        {"WindowLeft=99999999999", false, "Error while reading \"WindowLeft=99999999999\"."},
        {"Monitor\r\n=3", false, "Unknown parameter found: \"Monitor\"."},
    };
    for (const auto &c : aCase) {
        SQvGraphicsConfig out;
        out.Monitor = 77;
        std::string errors = "earlier;";
        EXPECT_EQ(m_pstore->ParseSettingsText(&out, c.pszText, &errors), c.fOk) << c.pszText;
        EXPECT_EQ(errors, std::string("earlier;") + c.pszError);
        if (!c.fOk) {
            EXPECT_EQ(out.Monitor, 77u) << c.pszText;
        }
    }
    SQvGraphicsConfig out;
    ASSERT_TRUE(m_pstore->ParseSettingsText(&out, "Monitor=3\r\nFullscreen=false", nullptr));
    EXPECT_EQ(out.Monitor, 3u);
    EXPECT_FALSE(out.Fullscreen);
    EXPECT_EQ(out.VSync, 1u); // names the text does not mention keep their defaults
    ASSERT_TRUE(m_pstore->ParseSettingsText(&out, nullptr, nullptr));
    EXPECT_EQ(out.Monitor, 0u);
}

TEST_F(QvSettings, PresetsAreRecognisedAndApplied)
{
    for (int level = 0; level < kcPresetLevel; ++level) {
        SQvGraphicsConfig config;
        BuildDisplayDefaults(&config, level, true, false, 30, 0, false);
        EXPECT_EQ(m_pstore->MatchPreset(config), level);
    }
    SQvGraphicsConfig config;
    InitGraphicsConfig(&config);
    m_pstore->ApplyPreset(0, &config);
    EXPECT_EQ(config.DOFQuality, 1u);
    EXPECT_EQ(config.VSync, 1u);
    EXPECT_EQ(m_pstore->MatchPreset(config), 0);
    config.HairQuality = 4;
    EXPECT_EQ(m_pstore->MatchPreset(config), kPresetCustom);
    const SQvGraphicsConfig before = config;
    m_pstore->ApplyPreset(7, &config);
    EXPECT_TRUE(GraphicsConfigEquals(config, before));
}

TEST_F(QvSettings, HoldsTheTextureArchiveQueryAndTheMenuRecords)
{
    struct SQuery : IQvTextureArchiveQuery
    {
        bool FIsInstalled() const override { return false; }
    } query;
    EXPECT_EQ(m_pstore->PTextureArchiveQuery(), nullptr);
    m_pstore->SetTextureArchiveQuery(&query);
    EXPECT_EQ(m_pstore->PTextureArchiveQuery(), &query);
    SQvGraphicsConfig defaults;
    InitGraphicsConfig(&defaults);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(GraphicsConfigEquals(m_pstore->PDisplayRecordBlock()[i], defaults));
}

} // namespace
