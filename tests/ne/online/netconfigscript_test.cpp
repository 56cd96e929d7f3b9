#include "ne/damage/symbolvalue.h"
#include "ne/online/netconfig.h"
#include "ne/script/splicewaitable.h"
#include "ne/symbols/builtinsymbol.h"
#include "tests/ne/online/netconfigfixture.h"
#include "tests/ne/script/splicetest.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

// The store's script methods run from assembled code, bound through their symbol records.

using namespace netconfigtest;

namespace {

// Assembled code calling one method of the store through the handler its symbol record binds:
// the argument block (cbBlock bytes of items), the store as receiver, then the call.
CSpliceThread *PRunMethod(CSpliceAsmImage *pimage, CNetConfigManager *pmgr, const char *pszMethod,
                          const std::string &strBlockItems, int cbBlock, int cbResult, int vkResult,
                          void *pvResult, splicetype typeResult)
{
    const void *pvHandler = PvMethodHandler(pszMethod);
    EXPECT_NE(pvHandler, nullptr) << pszMethod;
    if (!pvHandler)
        return nullptr;
    const SSpliceAsmThunk athunk[] = {{"store", pmgr}, {"method", pvHandler}};
    const int cbArea = cbBlock + 8;
    std::string str = std::string(splicetest::kpszProlog) + "pushdata x=" + std::to_string(cbArea) +
                      " y=8\n" + strBlockItems + "\n.u64 &store\nncall x=" + std::to_string(cbArea) +
                      " y=" + std::to_string(vkResult) + "\n.align 8\n.u32 7\n.u64 &method\n";
    // The result stays on top; a method without one answers 1.
    str += "pop x=" + std::to_string(cbArea - cbResult) + "\n";
    if (cbResult == 0)
        str += "pushdata x=4 y=4\n.i32 1\nret x=4 y=4 z=2\n";
    else
        str += "ret x=" + std::to_string(cbResult) + " y=" + std::to_string(cbResult) +
               " z=" + std::to_string(vkResult) + "\n";
    splicetest::Assemble(str, pimage, athunk, 2);
    return splicetest::PRun(*pimage, pvResult, typeResult);
}

} // namespace

TEST_F(NetConfigFetch, ScriptReadsAServedValueAfterTheSignal)
{
    ServeConfig("{\"wispenconfig\":{\"count\":7}}");
    Settle(); // the first periodic fetch
    // A script waiting for the download resumes once it has been taken in.
    m_netconfig.RequestLatest();
    CSpliceAsmImage imageWait;
    int32_t nWaitResult = 0;
    CSpliceThread *pthreadWait =
        PRunMethod(&imageWait, &m_netconfig, "WAIT_FOR_CONFIG_DOWNLOAD", "", 0, 0, 0, &nWaitResult, 2);
    ASSERT_NE(pthreadWait, nullptr);
    PollSpliceWaitablesTick();
    EXPECT_EQ(pthreadWait->m_endMode, kSpliceEndNone); // still waiting
    Settle();
    ASSERT_EQ(m_counter.m_c, 2);
    g_frameclock.m_aclk[CLOCKK_Frame].m_dt = 1.0f / 30;
    PollSpliceWaitablesTick();
    EXPECT_EQ(pthreadWait->m_endMode, kSpliceEndReturned);
    EXPECT_EQ(nWaitResult, 1);
    pthreadWait->Release();

    struct
    {
        const char *pszKey;
        int32_t nExpected;
    } acase[] = {{"count", 7}, {"not_served", -1}};
    for (const auto &c : acase) {
        char szBlock[256];
        std::snprintf(szBlock, sizeof(szBlock),
                      ".zero 16\n.i32 0\n.i32 0\n.u64 0x%llx\n.i32 2\n.i32 0\n.i64 -1",
                      (unsigned long long)Key(c.pszKey));
        CSpliceAsmImage image;
        CVariant var;
        CSpliceThread *pthread =
            PRunMethod(&image, &m_netconfig, "GET_CONFIG_VAR", szBlock, 48, 16, kVarkVariant, &var, 18);
        ASSERT_NE(pthread, nullptr);
        EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned) << c.pszKey;
        EXPECT_EQ(var.TypeCode(), kSpliceTypeInt) << c.pszKey;
        EXPECT_EQ(var.GetInt(), c.nExpected) << c.pszKey;
        pthread->Release();
    }

    CSpliceAsmImage imageFresh;
    uint8_t bFresh = 0;
    CSpliceThread *pthreadFresh = PRunMethod(&imageFresh, &m_netconfig, "IS_LATEST_CONFIG_UP_TO_DATE",
                                             ".zero 8", 8, 1, kVarkBool, &bFresh, 1);
    ASSERT_NE(pthreadFresh, nullptr);
    EXPECT_EQ(bFresh, 1);
    pthreadFresh->Release();
}

// The properties read through their getters, and the loaded test of each source; the display
// text is made for each read, so the reader must still find it whole after the getter returned.
TEST_F(NetConfigFetch, ScriptReadsTheMessageTheDigestsAndWhichSourcesAreLoaded)
{
    SOnlineConfigData &latest = m_netconfig.m_asource[CFGDK_Latest].data;
    latest.loaded = true;
    latest.keyContent.kind = 0;
    for (int i = 0; i < 16; ++i)
        latest.keyContent.ab[i] = uint8_t(0x10 * i + i);
    const int languageWas = g_gametextlanguage.m_languageText;
    g_gametextlanguage.m_languageText = 0;
    latest.astrMotd[0] = CStr(std::string("Servers are up").c_str());

    struct
    {
        const char *pszSymbol;
        const char *pszExpected;
    } aprop[] = {{"MOTD_RAW", "Servers are up"}, {"CONFIG_MD5_DISPLAY", "L: 00112233"}};
    for (const auto &c : aprop) {
        const SBuiltinSymbol *psym = PBuiltinSymbolFind(kcidNetConfigManager, Key(c.pszSymbol), 0x0C);
        ASSERT_NE(psym, nullptr) << c.pszSymbol;
        for (int iRead = 0; iRead < 2; ++iRead) {
            CVariant var;
            GetSymbolValue(&m_netconfig, psym, &var);
            ASSERT_NE(var.PszString(), nullptr) << c.pszSymbol;
            EXPECT_STREQ(var.PszString(), c.pszExpected) << c.pszSymbol;
        }
    }
    g_gametextlanguage.m_languageText = languageWas;

    struct
    {
        int32_t source;
        uint8_t bExpected;
    } asource[] = {{CFGDK_Latest, 1}, {CFGDK_Shared, 0}, {-1, 0}, {CFGDK_Max, 0}};
    for (const auto &c : asource) {
        CSpliceAsmImage image;
        uint8_t bValid = 7;
        CSpliceThread *pthread = PRunMethod(&image, &m_netconfig, "IS_CONFIG_VALID",
                                            ".zero 4\n.i32 " + std::to_string(c.source), 8, 1, kVarkBool, &bValid, 1);
        ASSERT_NE(pthread, nullptr);
        EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned) << c.source;
        EXPECT_EQ(bValid, c.bExpected) << c.source;
        pthread->Release();
    }
}
