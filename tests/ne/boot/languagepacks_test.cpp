#include "ne/boot/languagepacks.h"
#include "ne/file/archivemgr.h"
#include "ne/file/packset.h"

#include <gtest/gtest.h>

// No pack is installed: the language packs are skipped and start-up goes on;
// the blocking-load scope is the caller's again afterwards.
TEST(LanguagePacks, MissingPacksAreSkippedAndTheScopeRestored)
{
    ASSERT_FALSE(CArchiveMgr::FPackFileExists("lang_english_text", 7));
    const int32_t scopeCaller = 3;
    g_scopeBlockingLoad = scopeCaller;
    LoadStartupLanguagePacks();
    EXPECT_EQ(g_scopeBlockingLoad, scopeCaller);
    RunPackStartupHooks();
    EXPECT_EQ(g_scopeBlockingLoad, scopeCaller);
    g_scopeBlockingLoad = kscopeNoBlockingLoad;
    LoadStartupLanguagePacks();
    EXPECT_EQ(g_scopeBlockingLoad, kscopeNoBlockingLoad);
}
