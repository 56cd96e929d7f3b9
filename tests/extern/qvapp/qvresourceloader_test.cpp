#include "extern/qvapp/Src/qvresourceloader.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/gdi/gdi.h"
#include "tests/extern/qvapp/capturelog.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace qv;

// Knows one icon of the program and nothing else.
class OneIcon final : public ResourceLoader::GameInterface
{
public:
    bool FFindResourceByName(const char *pszName, void **ppvModule, int32_t *pid) override
    {
        if (std::strcmp(pszName, "Game_Icon") != 0)
            return false;
        *ppvModule = PProgramModule();
        *pid = 7102;
        return true;
    }
};

class ResourceLoaderTest : public ::testing::Test
{
protected:
    ResourceLoaderTest()
    {
        CreateServices();
        m_pvLogOld = SwapServiceForTest(kSlotLog, &m_log);
        gdi::RegisterResource(PProgramModule(), 7102, gdi::ResourceKind::Icon, 48, 48);
    }
    ~ResourceLoaderTest() override
    {
        gdi::UnregisterResource(PProgramModule(), 7102, gdi::ResourceKind::Icon);
        SwapServiceForTest(kSlotLog, m_pvLogOld);
        DestroyServices();
    }

    qmtest::CaptureLog m_log;
    void *m_pvLogOld = nullptr;
    std::unique_ptr<IQvResourceLoader> m_ploader{NewResourceLoader()};
    OneIcon m_game;
};

TEST_F(ResourceLoaderTest, BuiltInTableAnswersExactNamesOnly)
{
    EXPECT_FALSE(m_ploader->HasGameResource("Game_Icon"));
    gdi::SObject *picon = m_ploader->LoadIcon("Game_Icon");
    ASSERT_NE(picon, nullptr);
    gdi::DestroyImage(picon);
    gdi::SObject *pheader = m_ploader->LoadBitmap("Config_Bitmap_Header");
    ASSERT_NE(pheader, nullptr);
    gdi::SBitmapHeader header{};
    EXPECT_TRUE(gdi::GetObject(pheader, &header));
    EXPECT_EQ(header.width, 600);
    gdi::DeleteObject(pheader);
    EXPECT_EQ(m_ploader->LoadIcon("game_icon"), nullptr);
    EXPECT_EQ(m_ploader->LoadFont("Launcher_Font"), nullptr);
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{
                               "ResourceLoader|Failed to resolve resource \"game_icon\".",
                               "ResourceLoader|Failed to resolve resource \"Launcher_Font\".",
                           }));
}

TEST_F(ResourceLoaderTest, GameInterfaceComesFirstAndTheTableFillsIn)
{
    m_ploader->SetGameInterface(&m_game);
    EXPECT_TRUE(m_ploader->HasGameResource("Game_Icon"));
    EXPECT_FALSE(m_ploader->HasGameResource("Native_Cursor"));
    gdi::SObject *picon = m_ploader->LoadImage("Game_Icon", kImageIcon, 16, 16, 0);
    int32_t cx = 0, cy = 0;
    ASSERT_TRUE(gdi::GetImageSize(picon, &cx, &cy));
    EXPECT_EQ(cx, 16);
    gdi::DestroyImage(picon);
    gdi::SObject *pcursor = m_ploader->LoadCursor("Native_Cursor"); // the system arrow
    ASSERT_NE(pcursor, nullptr);
    gdi::DestroyImage(pcursor);
    // Resolved, but the program has no such bitmap.
    EXPECT_EQ(m_ploader->LoadBitmap("Game_Icon"), nullptr);
    EXPECT_EQ(m_log.lines, std::vector<std::string>{"ResourceLoader|Failed to load bitmap \"Game_Icon\"."});
}

} // namespace
