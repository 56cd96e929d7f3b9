#include "ne/online/tbpcimport.h"
#include "ne/online/tbpctypes.h"
#include "tbpcfake.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> s_aentryHooked;

void Hook(const char *pszEntry)
{
    s_aentryHooked.emplace_back(pszEntry);
}

int32_t Initialize()
{
    return 0;
}

TEST(TbPcImport, WithoutTheSdkEveryWrapperFailsAndTheHookIsNotCalled)
{
    s_aentryHooked.clear();
    SetTbPcApiHook(Hook);
    SZqeMsgDialogResult result;
    EXPECT_EQ(zqeMsgDialogInitialize(), kTbPcNotLoaded);
    EXPECT_EQ(zqeMsgDialogGetResult(&result), kTbPcNotLoaded);
    EXPECT_EQ(zqeWqWebApi2Initialize(0x10000), kTbPcNotLoaded);
    EXPECT_EQ(zqeMsgDialogUpdateStatus(), 0); // no status, not a failure
    EXPECT_TRUE(s_aentryHooked.empty());
    ResetTbPcEntries();
}

TEST(TbPcImport, LoadedOnlyTheUnboundEntryIsMissingAndTheHookNamesEachCall)
{
    CTbPcFake fake({{TBPCENTRY_MsgDialogInitialize, PvEntry(Initialize)}});
    s_aentryHooked.clear();
    SetTbPcApiHook(Hook);
    EXPECT_EQ(zqeMsgDialogInitialize(), 0);
    EXPECT_EQ(zqeMsgDialogTerminate(), kTbPcEntryMissing);
    EXPECT_EQ(zqeMsgDialogUpdateStatus(), 0);
    EXPECT_EQ(s_aentryHooked, (std::vector<std::string>{"zqeMsgDialogInitialize", "zqeMsgDialogTerminate",
                                                        "zqeMsgDialogUpdateStatus"}));
    // Reset unbinds and removes the hook; the loaded flag stays.
    ResetTbPcEntries();
    EXPECT_TRUE(FTbPcLoaded());
    EXPECT_EQ(zqeMsgDialogInitialize(), kTbPcEntryMissing);
    EXPECT_EQ(s_aentryHooked.size(), 3u);
}

} // namespace
