#include "ne/coop/netsession.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/identity.h"
#include "ne/file/packheader.h"
#include "ne/file/packreq.h"
#include "ne/online/hashnames.h"
#include "ne/online/netconfig.h"

#include <gtest/gtest.h>
#include <string>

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

namespace {

constexpr uint64_t kusDay = 86400000000ull;

class NetConfigStore : public testing::Test
{
protected:
    void TearDown() override
    {
        g_frameclock.m_usUtc = 0;
        g_gametextlanguage.m_productKind = -1;
    }
    CNetConfigManager m_netconfig;
};

} // namespace

TEST_F(NetConfigStore, FreshForExactlyOneDayWithoutFailures)
{
    EXPECT_FALSE(m_netconfig.FIsFresh());
    SOnlineConfigData &data = m_netconfig.m_asource[CFGDK_Latest].data;
    data.loaded = true;
    data.loadTime = 5000000;
    g_frameclock.m_usUtc = int64_t(data.loadTime + kusDay);
    EXPECT_TRUE(m_netconfig.FIsFresh());
    EXPECT_TRUE(m_netconfig.FIsUsable());
    m_netconfig.m_cFailure = 1;
    EXPECT_FALSE(m_netconfig.FIsFresh());
    m_netconfig.m_cFailure = 0;
    g_frameclock.m_usUtc += 1;
    EXPECT_FALSE(m_netconfig.FIsFresh());

    // A session on its host's configuration is usable through Shared alone.
    PNetSession()->m_slotIndex = 1;
    EXPECT_FALSE(m_netconfig.FIsUsable());
    m_netconfig.m_asource[CFGDK_Shared].data.loaded = true;
    EXPECT_TRUE(m_netconfig.FIsUsable());
    PNetSession()->m_slotIndex = 0;
}

TEST_F(NetConfigStore, PortsAndHostsFollowTheProductKind)
{
    EXPECT_EQ(m_netconfig.GetMatchmakerPort(), 20465);
    EXPECT_EQ(m_netconfig.GetRendezvousPort(), 20471);
    SOnlineConfigData &data = m_netconfig.m_asource[CFGDK_Latest].data;
    data.StoreValue(0x281b7be4ae0e363d, VarInt(0x10000 + 30000)); // only the low 16 bits count
    data.astrHost[kiHostMatchmaker] = CStr("mm.example.invalid");
    g_gametextlanguage.m_productKind = 8;
    EXPECT_EQ(m_netconfig.GetMatchmakerPort(), 30000);
    EXPECT_STREQ(m_netconfig.GetMatchmakerHost().Psz(), "mm.example.invalid"); // empty beta host falls back
    data.astrHost[kiHostMatchmakerBeta] = CStr("beta.example.invalid");
    EXPECT_STREQ(m_netconfig.GetMatchmakerHost().Psz(), "beta.example.invalid");
    g_gametextlanguage.m_productKind = 1; // its own port key is absent
    EXPECT_EQ(m_netconfig.GetMatchmakerPort(), 20465);
}

TEST_F(NetConfigStore, Md5DisplayListsTheLoadedSources)
{
    EXPECT_STREQ(m_netconfig.ConfigMd5Display().Psz(), "");
    SOnlineConfigData &latest = m_netconfig.m_asource[CFGDK_Latest].data;
    latest.loaded = true;
    latest.keyContent.kind = 0;
    for (int i = 0; i < 16; ++i)
        latest.keyContent.ab[i] = uint8_t(0x10 * i + i);
    EXPECT_STREQ(m_netconfig.ConfigMd5Display().Psz(), "L: 00112233");
    SOnlineConfigData &shared = m_netconfig.m_asource[CFGDK_Shared].data;
    shared.loaded = true;
    shared.keyContent.kind = 1;
    shared.keyContent.ab[0] = 0xab;
    EXPECT_STREQ(m_netconfig.ConfigMd5Display().Psz(), "L: 00112233 S: ab000000");
}

TEST_F(NetConfigStore, FatalCheckReturnsItsVerdict)
{
    EXPECT_TRUE(m_netconfig.CheckFatal(CFGDK_Latest, kkeyB, true));
    CVariant var;
    var.AssignBool(0);
    m_netconfig.m_asource[CFGDK_Latest].data.StoreValue(kkeyB, var);
    EXPECT_FALSE(m_netconfig.CheckFatal(CFGDK_Latest, kkeyB, true));
}

TEST(ConfigKey, EqualityEmptinessAndText)
{
    SConfigKey keyA, keyB;
    EXPECT_TRUE(keyA == keyB);
    EXPECT_TRUE(keyA.FEmpty());
    EXPECT_STREQ(keyA.TextForm().Psz(), "");
    keyA.kind = keyB.kind = 0;
    keyA.ab[20] = 1; // past the 16 bytes a digest uses
    EXPECT_TRUE(keyA == keyB);
    EXPECT_TRUE(keyA.FEmpty());
    keyA.kind = keyB.kind = 1;
    EXPECT_FALSE(keyA == keyB);
    EXPECT_FALSE(keyA.FEmpty());
    keyB.ab[20] = 1;
    EXPECT_EQ(std::string(keyB.TextForm().Psz()), std::string(40, '0') + "01" + std::string(22, '0'));
}

TEST(NetConfigPacks, DownloadedContentIsWantedOnlyWhenItsPackIsKnown)
{
    CNetConfigManager netconfig;
    EXPECT_FALSE(netconfig.FDownloadedPacksLoaded()); // no request before start-up
    netconfig.Init();
    ASSERT_NE(netconfig.m_preqPacks, nullptr);
    EXPECT_EQ(netconfig.m_preqPacks->m_class, 1);

    netconfig.RequestDownloadedPacks();
    EXPECT_EQ(netconfig.m_preqPacks->m_aryentry.C(), 0);
    EXPECT_TRUE(netconfig.FDownloadedPacksLoaded()); // nothing wanted, nothing to wait for

    const uint64_t hash = uint64_t(HashName("downloaded.sprig"));
    ASSERT_NE(PPackHeaderFindOrCreate(hash), nullptr);
    netconfig.RequestDownloadedPacks();
    netconfig.RequestDownloadedPacks(); // asked again on the next world: still one entry
    ASSERT_EQ(netconfig.m_preqPacks->m_aryentry.C(), 1);
    EXPECT_EQ(netconfig.m_preqPacks->m_aryentry[0].hashPack, hash);
    EXPECT_EQ(netconfig.m_preqPacks->m_aryentry[0].kind, 31);
    EXPECT_STREQ(PszHashName(hash), "downloaded.sprig");
    EXPECT_FALSE(netconfig.FDownloadedPacksLoaded()); // the pack itself is not loaded

    netconfig.ClearDownloadedPacks();
    EXPECT_EQ(netconfig.m_preqPacks->m_aryentry.C(), 0);
    PackHeaderCacheClear();
}
