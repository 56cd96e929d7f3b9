#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/standin/steam/steam.h"
#include "ne/boot/platforminvite.h"
#include "ne/boot/staticstr.h"

#include <gtest/gtest.h>
#include <string>

TEST(JoinRequest, WholeArgumentLengthIsThePrefixAndASessionId)
{
    EXPECT_STREQ(g_strJoinPrefix.Psz(), "-join:");
    EXPECT_EQ(g_strJoinPrefix.CRef(), 0);
    EXPECT_EQ(g_cchJoinArgument, 42);
}

TEST(JoinRequest, CommandLineGivesTheFirstExactPrefixAndIgnoresShortTails)
{
    ASSERT_TRUE(qv::CreateServices());
    ASSERT_TRUE(qv::GetLog()->Open());
    // Join requests count only while Steam runs.
    qv::SQvSteamApiTable api;
    steam::FillEntries(api.apfn);
    steam::InstallLocalClient(steam::SLocalClientConfig());
    qv::GetSteam()->Init(480, &api);
    const std::string id = "0123456789abcdefABCDEF-0123456789abc";
    const struct
    {
        std::string commandLine;
        const char *pszLogged; // null: nothing logged
    } kaCase[] = {
        {"-nolauncher -join:" + id + " -other",
         "Received platform join request: 0123456789abcdefABCDEF-0123456789abc"},
        {"-join:" + id.substr(0, 35), nullptr},
        {"-JOIN:" + id, nullptr},
        {"-join:" + id.substr(0, 20) + "_" + id.substr(21), "Received malformed platform join request"},
        {"", nullptr},
    };
    for (const auto &c : kaCase) {
        const size_t cchBefore = std::string(qv::GetLog()->ReadTail()).size();
        HandleJoinRequestInCommandLine(c.commandLine.c_str());
        const std::string added = std::string(qv::GetLog()->ReadTail()).substr(cchBefore);
        if (c.pszLogged)
            EXPECT_NE(added.find(std::string("[PlatformInvite] ") + c.pszLogged), std::string::npos)
                << c.commandLine << ": " << added;
        else
            EXPECT_EQ(added.find("[PlatformInvite]"), std::string::npos) << c.commandLine << ": " << added;
    }
    qv::DestroyServices();
    steam::RemoveLocalClient();
}
