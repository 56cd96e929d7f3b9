#pragma once

// The configuration fetch against the loopback server, served records encrypted with the
// netcfg tool's code under the test key pair.

#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/identity.h"
#include "ne/core/keytable.h"
#include "ne/core/md5.h"
#include "ne/input/usermgr.h"
#include "ne/online/httpclient.h"
#include "ne/online/netconfig.h"
#include "ne/online/netstate.h"
#include "ne/online/tnwnet.h"
#include "ne/script/signalhub.h"
#include "ne/script/signallistener.h"
#include "tests/ne/core/testkeypair.h"
#include "tests/support/loopback/loopback.h"
#include "tools/netcfg/netcfgencode.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace netconfigtest {

using qmtest::CLoopbackServer;
using qmtest::CTestKeyPair;
using qmtest::SLoopbackReply;
using qmtest::SLoopbackSeen;

// The handler that the symbol record of one of the store's methods binds; null without one.
const void *PvMethodHandler(const char *pszMethod);

constexpr int32_t kSignalNetconfigUpdated = 174;
constexpr uint64_t kusSecond = 1000000;
constexpr uint64_t kusStart = 63000000000ull * kusSecond; // some wall time of this century
constexpr const char *kszKeyc = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

class CSignalCounter : public CSignalListener
{
public:
    void OnSignal(int32_t, CSignalArgs *) override { ++m_c; }
    int m_c = 0;
};

inline std::string Encrypted(const std::string &strJson)
{
    const CTestKeyPair &pair = CTestKeyPair::Get();
    SNetcfgPublicKey key{pair.Modulus(), pair.Exponent()};
    std::string strText, strError;
    EXPECT_TRUE(FEncryptNetcfgText(key, strJson, &strText, &strError)) << strError;
    return strText;
}

inline std::string Md5Hex(const std::string &str)
{
    SMd5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, reinterpret_cast<const uint8_t *>(str.data()), uint32_t(str.size()));
    uint8_t ab[kcbMd5Digest];
    Md5Final(&ctx, ab);
    std::string strHex;
    char sz[3];
    for (uint8_t b : ab) {
        std::snprintf(sz, sizeof(sz), "%02x", b);
        strHex += sz;
    }
    return strHex;
}

inline uint64_t Key(const char *pszName)
{
    return uint64_t(HashName(pszName));
}

class NetConfigFetch : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static constexpr uint8_t s_abZero[kcbRuntimeKey] = {};
        CTestKeyPair &pair = CTestKeyPair::Get();
        ASSERT_TRUE(pair.FValid());
        ASSERT_TRUE(qmtest::FWriteKeyFile(pair.KeyFileBytes(0x7654321u, s_abZero, s_abZero)));
        ASSERT_TRUE(CKeyTable::BuildKeys());
    }
    static void TearDownTestSuite()
    {
        qmtest::RemoveKeyFile();
        CKeyTable::BuildKeys();
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_server.FStarted());
        m_server.SetHandler([this](const SLoopbackSeen &) {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_reply;
        });
        m_client.Open();
        m_netconfig.m_phttp = &m_client;
        m_netconfig.m_strDevUrl = CStr(m_server.Url("/dev/").c_str());
        m_netconfig.m_strProdUrl = CStr(m_server.Url("/prod/").c_str());
        g_gametextlanguage.m_productKind = 1;
        m_strBuildIdKept = g_gametextlanguage.m_strBuildId;
        g_gametextlanguage.m_strBuildId = CStr("ne_1.0p_main");
        PTnwNet()->m_environmentCopy = 2;
        PTnwNet()->m_strConfigAccountText = CStr();
        StartWinsock();
        g_usermgr.m_idleState = kIdleActive;
        g_frameclock.m_usUtc = int64_t(kusStart);
        m_counter.Subscribe(kSignalNetconfigUpdated);
    }
    void TearDown() override
    {
        m_counter.UnsubscribeAll();
        g_gametextlanguage.m_productKind = -1;
        g_gametextlanguage.m_strBuildId = m_strBuildIdKept;
        PTnwNet()->m_environmentCopy = -1;
        PTnwNet()->m_strConfigAccountText = CStr();
        g_frameclock.m_usUtc = 0;
    }

    void Serve(const SLoopbackReply &reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reply = reply;
    }
    void ServeConfig(const std::string &strJson)
    {
        SLoopbackReply reply;
        reply.strBody = Encrypted(strJson);
        Serve(reply);
    }
    // Frames at a standing clock until every fetch has been taken in (up to 20 s, for a loaded
    // machine).
    void Settle()
    {
        for (int i = 0; i < 10000; ++i) {
            m_netconfig.Refresh();
            if (m_netconfig.FDownloadsSettled())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << "downloads never settled";
    }
    void FrameAt(uint64_t usWall)
    {
        g_frameclock.m_usUtc = int64_t(usWall);
        Settle();
    }

    CLoopbackServer m_server;
    CNetConfigManager m_netconfig; // outlives the client, whose workers may still complete into it
    CHttpClient m_client;
    CSignalCounter m_counter;
    std::mutex m_mutex;
    SLoopbackReply m_reply;
    CStr m_strBuildIdKept;
};

} // namespace netconfigtest
