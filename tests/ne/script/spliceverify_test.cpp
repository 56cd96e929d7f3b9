#include "ne/core/servicelinks.h"
#include "ne/script/spliceverify.h"
#include "tools/spliceasm/spliceasm.h"

#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> s_arystrLine;

void LogToTest(const char *pszChannel, const char *pszFormat, va_list args)
{
    char sz[512];
    std::vsnprintf(sz, sizeof(sz), pszFormat, args);
    s_arystrLine.push_back(std::string(pszChannel) + ": " + sz);
}

TEST(SpliceVerify, GateLogsTheCodeItRefuses)
{
    const SCoreLogSink sinkSaved = g_corelogsink;
    g_corelogsink.pfnLogV = &LogToTest;
    s_arystrLine.clear();
    SSpliceVerifyLimits limits;
    limits.cbFrame = 64;
    CSpliceAsmImage imageGood, imageBad;
    std::string strError;
    ASSERT_TRUE(FSpliceAssemble("nop\nfinish\n", nullptr, 0, &imageGood, &strError));
    ASSERT_TRUE(FSpliceAssemble("nop\npop x=128\n", nullptr, 0, &imageBad, &strError));
    EXPECT_TRUE(FSpliceCodeAccept(imageGood.PbCode(), imageGood.Cb(), limits, "pack A"));
    EXPECT_TRUE(s_arystrLine.empty());
    size_t ibFault = 0;
    EXPECT_FALSE(FSpliceCodeAccept(imageBad.PbCode(), imageBad.Cb(), limits, "pack B", &ibFault, &strError));
    EXPECT_EQ(ibFault, 4u);
    EXPECT_EQ(strError, "stack distance outside the frame");
    ASSERT_EQ(s_arystrLine.size(), 1u);
    EXPECT_EQ(s_arystrLine[0],
              "Splice: Script code of pack B refused at offset 4: stack distance outside the frame");
    g_corelogsink = sinkSaved;
}

} // namespace
