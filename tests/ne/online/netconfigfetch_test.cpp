#include "ne/online/netconfig.h"
#include "ne/reflect/enumreflect.h"
#include "ne/script/splicelist.h"
#include "ne/symbols/builtinsymbol.h"
#include "tests/ne/online/netconfigfixture.h"

#include <gtest/gtest.h>
#include <string>

using namespace netconfigtest;

const void *netconfigtest::PvMethodHandler(const char *pszMethod)
{
    const SBuiltinSymbol *psym = PBuiltinSymbolFind(kcidNetConfigManager, Key(pszMethod), 0x0C);
    return psym ? reinterpret_cast<const void *>(psym->m_pfnNative) : nullptr;
}

TEST_F(NetConfigFetch, ServedValuesReachTheReadersAfterTheSignal)
{
    const char *pszEnumTag = PszFromTypeTag(154);
    const std::string strEnum = std::string(pszEnumTag) + ":NetconfigUpdated";
    const std::string strEnumUnknown = std::string(pszEnumTag) + ":NoSuchValue";
    ServeConfig(
        std::string("{\"wispenconfig\":{\"keyc\":\"") + kszKeyc + "\",\"keyf\":\"" + kszKeyc +
        "\",\"MM2_Host\":\"mm.example.invalid\",\"motd\":{\"en\":{\"text\":\"Hello\"},"
        "\"XX\":{\"text\":\"none\"}},\"rate\":2.5,\"count\":7,\"big\":5000000000,\"label\":\"some_text\","
        "\"mode\":\"" +
        strEnum + "\",\"mode_bad\":\"" + strEnumUnknown +
        "\",\"list\":[1,2.5,true],"
        "\"list_bad\":[1,{}],\"nothing\":null,\"packs\":7,"
        "\"store_labels\":{\"coop\":null,\"expansion\":{\"service_label\":4294967295,\"product_label\":\"x\"}"
        "},"
        "\"country_regions\":[{\"country\":\"FR\",\"region\":1},{\"country\":\"FRA\",\"region\":1},"
        "{\"country\":\"DE\",\"region\":4}]},\"other\":1}");
    PTnwNet()->m_strConfigAccountText = CStr("4242");
    Settle();
    EXPECT_EQ(m_counter.m_c, 1);

    ASSERT_EQ(m_server.CSeen(), 1);
    EXPECT_EQ(m_server.Seen()[0].strTarget, "/prod/wispenconfig_7.data?env=prod&bid=ne_1.0p_main&pid=4242");
    const SOnlineConfigData &data = m_netconfig.m_asource[CFGDK_Latest].data;
    ASSERT_TRUE(data.loaded);
    EXPECT_EQ(data.loadTime, kusStart);
    EXPECT_TRUE(m_netconfig.FIsFresh());
    EXPECT_EQ(data.keyContent.kind, 1);
    EXPECT_STREQ(data.keyContent.TextForm().Psz(), kszKeyc);
    EXPECT_STREQ(m_netconfig.GetMatchmakerHost().Psz(), "mm.example.invalid");
    EXPECT_STREQ(data.astrMotd[1].Psz(), "Hello");

    CVariant varDefault, var;
    varDefault.AssignInt(-1);
    EXPECT_EQ(m_netconfig.GetValue(CFGDK_Latest, Key("rate"), varDefault, &var).TypeCode(), kSpliceTypeFloat);
    EXPECT_EQ(var.GetFloat(), 2.5f);
    EXPECT_EQ(m_netconfig.GetValue(CFGDK_Latest, Key("count"), varDefault, &var).TypeCode(), kSpliceTypeInt);
    EXPECT_EQ(var.GetInt(), 7);
    EXPECT_EQ(m_netconfig.GetValue(CFGDK_Latest, Key("big"), varDefault, &var).TypeCode(), kSpliceTypeFloat);
    EXPECT_EQ(m_netconfig.GetValue(CFGDK_Latest, Key("label"), varDefault, &var).TypeCode(), kSpliceTypeOid);
    EXPECT_EQ(var.payload, Key("some_text"));
    EXPECT_EQ(m_netconfig.GetValue(CFGDK_Latest, Key("mode"), varDefault, &var).TypeCode(),
              kSpliceTypeEnumBit | 154);
    EXPECT_EQ(var.GetInt(), 174);
    EXPECT_EQ(m_netconfig.GetValue(CFGDK_Latest, Key("list"), varDefault, &var).TypeCode(), 0x8012);
    auto *plist = reinterpret_cast<CSpliceList *>(uintptr_t(var.payload));
    ASSERT_NE(plist, nullptr);
    ASSERT_EQ(plist->count, 3);
    EXPECT_EQ(static_cast<const CVariant *>(plist->PvAt(1))->GetFloat(), 2.5f);
    // Dropped members leave their readers at the default.
    for (const char *psz : {"mode_bad", "list_bad", "nothing", "packs", "other", "keyc", "motd"})
        EXPECT_EQ(m_netconfig.GetValue(CFGDK_Latest, Key(psz), varDefault, &var).GetInt(), -1) << psz;

    EXPECT_TRUE(data.astorelabel[0].fPresent);
    EXPECT_EQ(data.astorelabel[0].serviceLabel, -1);
    EXPECT_TRUE(data.astorelabel[kcConfigStoreLabel - 2].fPresent);
    EXPECT_EQ(data.astorelabel[kcConfigStoreLabel - 2].serviceLabel, -1); // the low 32 bits
    EXPECT_FALSE(data.astorelabel[1].fPresent);
    ASSERT_EQ(data.vcountryregion.size(), 1u);
    EXPECT_STREQ(data.vcountryregion[0].strCountry.Psz(), "FR");

    // The next request names the file key the data carries.
    m_netconfig.RequestLatest();
    Settle();
    ASSERT_EQ(m_server.CSeen(), 2);
    EXPECT_NE(m_server.Seen()[1].strTarget.find(std::string("&keyh=") + kszKeyc + "&pid=4242"),
              std::string::npos);
}

TEST_F(NetConfigFetch, KeylessRecordIsKnownByItsDigestAndARepeatOnlyRenewsIt)
{
    const std::string strBody = Encrypted("{\"wispenconfig\":{\"count\":7}}");
    SLoopbackReply reply;
    reply.strBody = strBody;
    Serve(reply);
    Settle();
    SOnlineConfigData &data = m_netconfig.m_asource[CFGDK_Latest].data;
    ASSERT_TRUE(data.loaded);
    EXPECT_EQ(data.keyContent.kind, 0);
    EXPECT_EQ(std::string(data.keyContent.TextForm().Psz()), Md5Hex(strBody));
    EXPECT_TRUE(data.keyFile == data.keyContent);

    // The same body again: nothing is parsed anew, only the load time moves.
    CVariant varMarker;
    varMarker.AssignInt(99);
    data.StoreValue(Key("marker"), varMarker);
    g_frameclock.m_usUtc += int64_t(10 * kusSecond);
    m_netconfig.RequestLatest();
    Settle();
    EXPECT_EQ(data.loadTime, kusStart + 10 * kusSecond);
    CVariant var;
    EXPECT_EQ(m_netconfig.GetValue(CFGDK_Latest, Key("marker"), CVariant(), &var).GetInt(), 99);
    EXPECT_EQ(m_counter.m_c, 2);
}

// Requests after failures go out 15, 30 and 60 s after the one before; an answer of any kind,
// even one that does not decode, ends the back-off and keeps the data.
TEST_F(NetConfigFetch, TransportFailuresBackOffUntilAnyAnswer)
{
    SLoopbackReply replyRefused;
    replyRefused.status = 500;
    Serve(replyRefused);
    Settle();
    ASSERT_EQ(m_server.CSeen(), 1);
    EXPECT_EQ(m_netconfig.m_cFailure, 1);
    uint64_t usLast = kusStart;
    for (uint64_t dtWait : {15u, 30u, 60u}) {
        FrameAt(usLast + dtWait * kusSecond);
        EXPECT_EQ(m_server.CSeen(), int(1 + (dtWait == 15 ? 0 : dtWait == 30 ? 1 : 2))) << dtWait;
        FrameAt(usLast + dtWait * kusSecond + 1);
        EXPECT_EQ(m_server.CSeen(), int(2 + (dtWait == 15 ? 0 : dtWait == 30 ? 1 : 2))) << dtWait;
        usLast += dtWait * kusSecond + 1;
    }
    EXPECT_EQ(m_netconfig.m_cFailure, 4);
    EXPECT_FALSE(m_netconfig.FIsFresh());

    SLoopbackReply replyJunk;
    replyJunk.strBody = "this is not an encrypted record";
    Serve(replyJunk);
    FrameAt(usLast + 120 * kusSecond + 1);
    EXPECT_EQ(m_server.CSeen(), 5);
    EXPECT_EQ(m_netconfig.m_cFailure, 0);
    EXPECT_FALSE(m_netconfig.m_asource[CFGDK_Latest].data.loaded);
    // Back on the normal period.
    FrameAt(usLast + 120 * kusSecond + 900 * kusSecond);
    EXPECT_EQ(m_server.CSeen(), 5);
}

TEST_F(NetConfigFetch, OverlongBodyCountsAsAFailure)
{
    SLoopbackReply reply;
    reply.strBody = std::string(kcbConfigBodyMax + 1, 'A');
    Serve(reply);
    Settle();
    EXPECT_EQ(m_netconfig.m_cFailure, 1);
    EXPECT_FALSE(m_netconfig.m_asource[CFGDK_Latest].data.loaded);
}

TEST_F(NetConfigFetch, EnvironmentPicksServerAndNameAndAChangeRequestsAtOnce)
{
    ServeConfig("{\"wispenconfig\":{}}");
    struct
    {
        int32_t environment;
        int32_t productKind;
        const char *pszPrefix;
    } acase[] = {
        {2, 1, "/prod/wispenconfig_7.data?env=prod&"}, {0, 1, "/dev/wispenconfig_7.data?env=dev&"},
        {1, 0, "/prod/wispenconfig_7.data?env=fqa&"},  {-1, 0, "/dev/wispenconfig_7.data?env=dev&"},
        {3, 1, "/prod/wispenconfig_7.data?env=prod&"},
    };
    for (const auto &c : acase) {
        PTnwNet()->m_environmentCopy = c.environment;
        g_gametextlanguage.m_productKind = c.productKind;
        const int cSeen = m_server.CSeen();
        Settle();
        ASSERT_EQ(m_server.CSeen(), cSeen + 1) << c.environment;
        EXPECT_EQ(m_server.Seen().back().strTarget.rfind(c.pszPrefix, 0), 0u)
            << m_server.Seen().back().strTarget;
    }
}

TEST_F(NetConfigFetch, OnlyExplicitRequestsWhileTheNetworkIsDownOrThePlayerIdle)
{
    ServeConfig("{\"wispenconfig\":{}}");
    g_usermgr.m_idleState = kIdleLongIdle;
    Settle();
    EXPECT_EQ(m_server.CSeen(), 0);
    m_netconfig.RequestLatest();
    Settle();
    EXPECT_EQ(m_server.CSeen(), 1);
    EXPECT_EQ(m_netconfig.m_usLastRequest, 0u); // the schedule did not move
}

TEST_F(NetConfigFetch, SharedFollowsTheHostsKey)
{
    ServeConfig(std::string("{\"wispenconfig\":{\"keyc\":\"") + kszKeyc + "\",\"count\":7}}");
    Settle();
    ASSERT_EQ(m_server.CSeen(), 1);

    // The host runs on our own Latest: a copy, no download.
    const SConfigKey keyLatest = m_netconfig.m_asource[CFGDK_Latest].data.keyContent;
    const std::string keyLatestFile = m_netconfig.m_asource[CFGDK_Latest].data.keyFile.TextForm().Psz();
    m_netconfig.SetSharedKey(keyLatest);
    EXPECT_EQ(m_server.CSeen(), 1);
    CVariant var;
    EXPECT_EQ(m_netconfig.GetValue(CFGDK_Shared, Key("count"), CVariant(), &var).GetInt(), 7);

    // Another key is fetched by its name; a second key arriving meanwhile waits for it.
    SConfigKey keyOther;
    keyOther.kind = 0;
    keyOther.ab[0] = 0xfe;
    ServeConfig("{\"wispenconfig\":{\"count\":8}}");
    m_netconfig.SetSharedKey(keyOther);
    m_netconfig.SetSharedKey(keyLatest);
    EXPECT_TRUE(m_netconfig.m_fSharedMergePending);
    Settle();
    ASSERT_EQ(m_server.CSeen(), 2);
    const std::string strOther = keyOther.TextForm().Psz();
    // The file key that Shared holds (a copy of Latest's) is named too.
    EXPECT_EQ(m_server.Seen()[1].strTarget, "/prod/" + strOther + ".data?env=prod&bid=ne_1.0p_main&keyc=" +
                                                strOther + "&keyh=" + keyLatestFile);
    EXPECT_EQ(m_netconfig.GetValue(CFGDK_Shared, Key("count"), CVariant(), &var).GetInt(),
              7); // the later key won

    // A failed Shared fetch empties it.
    SConfigKey keyThird = keyOther;
    keyThird.ab[1] = 1;
    SLoopbackReply replyMissing;
    replyMissing.status = 404;
    Serve(replyMissing);
    m_netconfig.SetSharedKey(keyThird);
    Settle();
    EXPECT_FALSE(m_netconfig.m_asource[CFGDK_Shared].data.loaded);
    EXPECT_EQ(m_netconfig.m_cFailure, 0); // Shared failures do not back Latest off
}
