#include "ne/online/netconfig.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kkeyA = 0xff904820cac50535;
constexpr uint64_t kkeyB = 0x6a48e440ddaa;

CVariant VarFloat(float r)
{
    CVariant var;
    var.AssignFloat(r);
    return var;
}

CVariant VarInt(int32_t n)
{
    CVariant var;
    var.AssignInt(n);
    return var;
}

} // namespace

TEST(NetConfig, BeforeAnyDownloadEveryReaderGetsItsDefault)
{
    const CNetConfigManager *pnetconfig = PNetConfigManager();
    CVariant varOut;
    EXPECT_EQ(pnetconfig->GetValue(CFGDK_Latest, kkeyA, VarFloat(1800.0f), &varOut).GetFloat(), 1800.0f);
    EXPECT_EQ(varOut.TypeCode(), kSpliceTypeFloat);
    EXPECT_EQ(pnetconfig->GetValue(CFGDK_Shared, kkeyB, VarInt(20465), &varOut).GetInt(), 20465);
    EXPECT_FALSE(pnetconfig->FIsEnabled(CFGDK_Latest, kkeyA, 0));
    EXPECT_TRUE(pnetconfig->FIsEnabled(CFGDK_Latest, kkeyA, 3));
}

TEST(NetConfig, StoredValueAnswersOnlyInItsOwnSource)
{
    CNetConfigManager netconfig;
    netconfig.m_asource[CFGDK_Latest].data.StoreValue(kkeyA, VarFloat(900.0f));
    netconfig.m_asource[CFGDK_Latest].data.StoreValue(kkeyA, VarFloat(60.0f)); // replaces

    CVariant varOut;
    EXPECT_EQ(netconfig.GetValue(CFGDK_Latest, kkeyA, VarFloat(1800.0f), &varOut).GetFloat(), 60.0f);
    EXPECT_EQ(netconfig.GetValue(CFGDK_Shared, kkeyA, VarFloat(1800.0f), &varOut).GetFloat(), 1800.0f);
    EXPECT_EQ(netconfig.GetValue(CFGDK_Latest, kkeyB, VarInt(20465), &varOut).GetInt(), 20465);
    // A source that does not exist answers with the default instead of reading out of bounds.
    EXPECT_EQ(netconfig.GetValue(7, kkeyA, VarFloat(1800.0f), &varOut).GetFloat(), 1800.0f);
    EXPECT_EQ(netconfig.GetValue(-1, kkeyA, VarFloat(1800.0f), &varOut).GetFloat(), 1800.0f);
}

TEST(NetConfig, SwitchFollowsTheStoredValueOverTheDefault)
{
    struct
    {
        const char *pszCase;
        CVariant var;
        bool fOn;
    } acase[] = {
        {"int 0", VarInt(0), false}, {"int 7", VarInt(7), true},          {"enum 1", {}, false},
        {"enum 3", {}, true},        {"float 0.5", VarFloat(0.5f), true},
    };
    acase[2].var.AssignEnum(12, 1);
    acase[3].var.AssignEnum(12, 3);
    for (const auto &c : acase) {
        CNetConfigManager netconfig;
        netconfig.m_asource[CFGDK_Latest].data.StoreValue(kkeyB, c.var);
        EXPECT_EQ(netconfig.FIsEnabled(CFGDK_Latest, kkeyB, 3), c.fOn) << c.pszCase;
        EXPECT_EQ(netconfig.FIsEnabled(CFGDK_Latest, kkeyB, 0), c.fOn) << c.pszCase;
    }
}
