#include "ne/core/base64.h"
#include "ne/core/keytable.h"
#include "ne/online/netconfig.h"
#include "tests/ne/core/testkeypair.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using qmtest::CTestKeyPair;

namespace {

std::string Base64Of(const std::vector<uint8_t> &vb)
{
    // The URL-safe alphabet, without padding, as the servers send it.
    std::string str(vb.size() * 4 / 3 + 8, '\0');
    const int cch = Base64Encode(int(vb.size()), vb.data(), int(str.size()), str.data(), false);
    str.resize(size_t(cch > 0 ? cch : 0));
    for (char &ch : str)
        ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
    return str;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> ilvb)
{
    std::vector<uint8_t> vbOut;
    for (const std::vector<uint8_t> &vb : ilvb)
        vbOut.insert(vbOut.end(), vb.begin(), vb.end());
    return vbOut;
}

class ConfigTextTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static constexpr uint8_t s_abZero[kcbRuntimeKey] = {};
        CTestKeyPair &pair = CTestKeyPair::Get();
        ASSERT_TRUE(pair.FValid());
        ASSERT_TRUE(qmtest::FWriteKeyFile(pair.KeyFileBytes(0x1234567u, s_abZero, s_abZero)));
        ASSERT_TRUE(CKeyTable::BuildKeys());
    }
    static void TearDownTestSuite()
    {
        qmtest::RemoveKeyFile();
        CKeyTable::BuildKeys();
    }

    // The result as text, or "<failed>" with the output checked empty.
    static std::string Decrypt(const std::string &strText)
    {
        CAry<char> ary;
        ary.AppendSz("stale");
        if (!CNetConfigManager::DecodeResponse(strText.data(), int(strText.size()), &ary)) {
            EXPECT_EQ(ary.C(), 0) << "partial output left behind";
            return "<failed>";
        }
        EXPECT_EQ(ary.m_pv[ary.C()], '\0');
        return std::string(ary.m_pv, size_t(ary.C()));
    }
};

} // namespace

TEST_F(ConfigTextTest, JoinsTheDecryptedBlocks)
{
    CTestKeyPair &pair = CTestKeyPair::Get();
    const std::string strText = Base64Of(Join({pair.Encrypt("{\"motd\":"), pair.Encrypt("\"hello\"}")}));
    EXPECT_EQ(Decrypt(strText), "{\"motd\":\"hello\"}");
}

// One bad block spoils the whole text: nothing of the good blocks comes out.
TEST_F(ConfigTextTest, FailsAsAWhole)
{
    CTestKeyPair &pair = CTestKeyPair::Get();
    std::vector<uint8_t> vbBad = pair.Encrypt("second");
    vbBad[7] ^= 0x40;
    std::vector<uint8_t> vbTrailing = pair.Encrypt("first");
    vbTrailing.push_back(0x55);
    struct SCase
    {
        const char *pszWhat;
        std::string strText;
    };
    const SCase aCase[] = {
        {"second block corrupt", Base64Of(Join({pair.Encrypt("first"), vbBad}))},
        {"trailing partial block", Base64Of(vbTrailing)},
        {"not base64", "@@@@not base64@@@@"},
        {"standard alphabet", [&] {
             std::string str = Base64Of(pair.Encrypt("first"));
             for (char &ch : str)
                 ch = ch == '-' ? '+' : ch == '_' ? '/' : ch;
             return str.find('+') == std::string::npos && str.find('/') == std::string::npos ? std::string("+")
                                                                                              : str;
         }()},
        {"empty", ""},
        {"one byte of plaintext", Base64Of(pair.Encrypt("x"))},
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(Decrypt(c.strText), "<failed>") << c.pszWhat;
}

TEST_F(ConfigTextTest, NoKeyNoText)
{
    CTestKeyPair &pair = CTestKeyPair::Get();
    const std::string strText = Base64Of(pair.Encrypt("secret settings"));
    qmtest::RemoveKeyFile();
    ASSERT_FALSE(CKeyTable::BuildKeys());
    EXPECT_EQ(Decrypt(strText), "<failed>");
    SetUpTestSuite();
    EXPECT_EQ(Decrypt(strText), "secret settings");
}
