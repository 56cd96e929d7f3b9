#include "extern/qvapp/Src/qvbcrypt.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "extern/standin/gdi/gdi.h"
#include "extern/standin/modules/modules.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qv;

TEST(BCrypt, HashesToStandardBase64AndResetsBetweenCalls)
{
    std::unique_ptr<IQvBCrypt> pbcrypt(NewBCrypt());
    std::string text;
    pbcrypt->HashToBase64(&text, "abc", 3);
    EXPECT_EQ(text, "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    pbcrypt->HashToBase64(&text, "abc", 3);
    EXPECT_EQ(text, "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    pbcrypt->HashToBase64(&text, nullptr, 0);
    EXPECT_EQ(text, "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
}

class SystemInformationTest : public ::testing::Test
{
protected:
    SystemInformationTest() { CreateServices(); }
    ~SystemInformationTest() override { DestroyServices(); }
};

TEST_F(SystemInformationTest, OwnEntriesAreFilledAndTheMachineIdOnlyAsItsHash)
{
    IQvSystemInformation *pinfo = GetSystemInformation();
    ASSERT_NE(pinfo, nullptr);
    const std::string memory = pinfo->GetString(kSysInfoMemory) ? pinfo->GetString(kSysInfoMemory) : "";
    EXPECT_NE(memory.find("MB RAM"), std::string::npos);
    EXPECT_TRUE(pinfo->FHasString(kSysInfoPageFile));
    EXPECT_FALSE(pinfo->FHasString(kSysInfoAudioDevice));
    std::string id;
    std::ifstream("/etc/machine-id") >> id;
    if (id.empty()) {
        EXPECT_FALSE(pinfo->FHasString(kSysInfoMachineId));
        return;
    }
    std::string hash;
    GetBCrypt()->HashToBase64(&hash, id.data(), id.size());
    ASSERT_TRUE(pinfo->FHasString(kSysInfoMachineId));
    EXPECT_EQ(std::string(pinfo->GetString(kSysInfoMachineId)), hash);
}

TEST(SystemInformation, DpiEntryFollowsTheSystemAndIsAbsentWithoutTheCall)
{
    struct SCase
    {
        int32_t dpi;
        bool fCallPresent;
        const char *pszWant; // null: no entry
    };
    const SCase acase[] = {{0, true, "96 DPI"}, {144, true, "144 DPI"}, {144, false, nullptr}};
    for (const SCase &c : acase) {
        gdi::SetScreenDpiForTest(c.dpi, c.dpi);
        if (!c.fCallPresent) // an older system: the window library lacks the call
            modules::Install(modules::SystemFolder() + "user32.dll", modules::SImage{});
        ASSERT_TRUE(CreateServices());
        const char *psz = GetSystemInformation()->GetString(kSysInfoDpi);
        if (c.pszWant)
            EXPECT_STREQ(psz ? psz : "", c.pszWant) << c.dpi;
        else
            EXPECT_EQ(psz, nullptr);
        DestroyServices();
        modules::Reset();
        gdi::SetScreenDpiForTest(0, 0);
    }
}

TEST_F(SystemInformationTest, EntriesKeepTheLastTextAndForEachStopsWhenAsked)
{
    IQvSystemInformation *pinfo = GetSystemInformation();
    for (int i = 0; i < kcSysInfoEntry; ++i)
        pinfo->SetString(i, nullptr);
    pinfo->SetString(kSysInfoOsVersion, "first");
    pinfo->SetString(kSysInfoOsVersion, "second");
    pinfo->SetString(kSysInfoMemory, "8MB RAM");
    pinfo->SetString(kSysInfoMachineId, "h");
    pinfo->SetString(kcSysInfoEntry, "ignored");
    EXPECT_STREQ(pinfo->GetString(kSysInfoOsVersion), "second");
    EXPECT_EQ(pinfo->GetString(kcSysInfoEntry), nullptr);
    std::vector<int> visited;
    auto visit = [](int entry, const char *, void *pv) {
        static_cast<std::vector<int> *>(pv)->push_back(entry);
        return entry != kSysInfoOsVersion;
    };
    pinfo->Lock();
    EXPECT_FALSE(pinfo->ForEach(visit, &visited));
    pinfo->Unlock();
    EXPECT_EQ(visited, (std::vector<int>{kSysInfoMemory, kSysInfoOsVersion}));
    for (int i = 0; i < kcSysInfoEntry; ++i)
        pinfo->SetString(i, nullptr);
    EXPECT_TRUE(pinfo->ForEach(visit, &visited));
}

} // namespace
