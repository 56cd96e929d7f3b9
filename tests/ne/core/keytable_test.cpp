#include "ne/core/keytable.h"
#include "ne/core/rsakey.h"
#include "ne/core/servicelinks.h"
#include "tests/ne/core/testkeypair.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using qmtest::CTestKeyPair;

namespace {

constexpr uint32_t kSeed = 0x2545F491u;
constexpr uint8_t kabKey16[kcbRuntimeKey] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xff};
constexpr uint8_t kabKey16b[kcbRuntimeKey] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                                              0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};

class KeyTableTest : public testing::Test
{
protected:
    void TearDown() override
    {
        qmtest::RemoveKeyFile();
        CKeyTable::BuildKeys(); // leaves slot 0 empty again
    }
};

} // namespace

TEST(KeyStream, IsXorshiftFromTheSeedAndUndoesItself)
{
    uint8_t ab[4] = {0, 0, 0, 0};
    XorKeyStream(1, 4, ab);
    // x = 1: 1 ^ 1<<13 = 0x2001; ^ >>17 unchanged; ^ <<5 = 0x42021 -> low byte 0x21.
    EXPECT_EQ(ab[0], 0x21);
    uint8_t abMsg[5] = {'h', 'e', 'l', 'l', 'o'};
    XorKeyStream(kSeed, 5, abMsg);
    EXPECT_NE(std::memcmp(abMsg, "hello", 5), 0);
    XorKeyStream(kSeed, 5, abMsg);
    EXPECT_EQ(std::memcmp(abMsg, "hello", 5), 0);
}

TEST_F(KeyTableTest, KeysComeFromTheKeyFile)
{
    CTestKeyPair &pair = CTestKeyPair::Get();
    ASSERT_TRUE(pair.FValid());
    ASSERT_TRUE(qmtest::FWriteKeyFile(pair.KeyFileBytes(kSeed, kabKey16, kabKey16b)));

    ASSERT_TRUE(CKeyTable::BuildKeys());
    CRsaKey *pkey = CKeyTable::PKey(0);
    ASSERT_NE(pkey, nullptr);
    EXPECT_EQ(pkey->KeyBytes(), 256u);
    EXPECT_EQ(CKeyTable::PKey(1), nullptr);
    EXPECT_EQ(CKeyTable::PKey(-1), nullptr);
    EXPECT_EQ(CKeyTable::PKey(CKeyTable::s_cSlot), nullptr);

    const std::vector<uint8_t> vbCipher = pair.Encrypt("from the server");
    uint8_t abOut[256];
    const int cb = pkey->Decrypt(int(vbCipher.size()), vbCipher.data(), sizeof(abOut), abOut);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(abOut), size_t(cb > 0 ? cb : 0)), "from the server");

    uint8_t ab[kcbRuntimeKey];
    ASSERT_TRUE(BuildRuntimeKey16(ab));
    EXPECT_EQ(std::memcmp(ab, kabKey16, kcbRuntimeKey), 0);
    ASSERT_TRUE(BuildRuntimeKey16b(ab));
    EXPECT_EQ(std::memcmp(ab, kabKey16b, kcbRuntimeKey), 0);
}

TEST_F(KeyTableTest, MissingKeyFileFailsCleanly)
{
    qmtest::RemoveKeyFile();
    EXPECT_FALSE(CKeyTable::BuildKeys());
    EXPECT_EQ(CKeyTable::PKey(0), nullptr);
    uint8_t ab[kcbRuntimeKey];
    std::memset(ab, 0x77, sizeof(ab));
    EXPECT_FALSE(BuildRuntimeKey16(ab));
    for (uint8_t b : ab)
        EXPECT_EQ(b, 0);
    EXPECT_FALSE(BuildRuntimeKey16b(ab));
}

TEST_F(KeyTableTest, MalformedKeyFilesAreRefused)
{
    CTestKeyPair &pair = CTestKeyPair::Get();
    ASSERT_TRUE(pair.FValid());
    const std::vector<uint8_t> vbGood = pair.KeyFileBytes(kSeed, kabKey16, kabKey16b);

    std::vector<uint8_t> vbShort(vbGood.begin(), vbGood.end() - 1);
    std::vector<uint8_t> vbLong = vbGood;
    vbLong.push_back(0);
    std::vector<uint8_t> vbMagic = vbGood;
    vbMagic[0] = 'X';
    std::vector<uint8_t> vbBadPrime = vbGood;
    vbBadPrime[kibKeyFilePrime1 + 5] ^= 0x10;
    struct SCase
    {
        const char *pszWhat;
        const std::vector<uint8_t> *pvb;
        bool fRuntimeKeys; // the runtime keys are still readable
    };
    const SCase aCase[] = {
        {"short", &vbShort, false},
        {"long", &vbLong, false},
        {"magic", &vbMagic, false},
        {"prime", &vbBadPrime, true},
    };
    for (const SCase &c : aCase) {
        ASSERT_TRUE(qmtest::FWriteKeyFile(*c.pvb)) << c.pszWhat;
        EXPECT_FALSE(CKeyTable::BuildKeys()) << c.pszWhat;
        EXPECT_EQ(CKeyTable::PKey(0), nullptr) << c.pszWhat;
        uint8_t ab[kcbRuntimeKey];
        EXPECT_EQ(BuildRuntimeKey16(ab), c.fRuntimeKeys) << c.pszWhat;
    }
}

namespace {

// The core's log and settings links replaced for one test: the log keeps "channel|message"
// lines, the settings answer "KeyFile" with a given name.
class ScopedKeyFileLinks
{
public:
    explicit ScopedKeyFileLinks(const char *pszKeyFile)
        : m_logsink(g_corelogsink), m_settings(g_settingslinks)
    {
        s_pszKeyFile = pszKeyFile;
        s_lines.clear();
        g_corelogsink.pfnLogV = [](const char *pszChannel, const char *pszFormat, va_list args) {
            char sz[1024];
            std::vsnprintf(sz, sizeof(sz), pszFormat, args);
            s_lines.push_back(std::string(pszChannel) + "|" + sz);
        };
        g_settingslinks.pfnFGetRootString = [](const char *pszKey, std::string *pstrOut) {
            if (std::strcmp(pszKey, kszKeyFileSetting) != 0)
                return false;
            *pstrOut = s_pszKeyFile;
            return true;
        };
    }
    ~ScopedKeyFileLinks()
    {
        g_corelogsink = m_logsink;
        g_settingslinks = m_settings;
    }
    ScopedKeyFileLinks(const ScopedKeyFileLinks &) = delete;
    ScopedKeyFileLinks &operator=(const ScopedKeyFileLinks &) = delete;

    static std::vector<std::string> s_lines;

private:
    static const char *s_pszKeyFile;
    SCoreLogSink m_logsink;
    SSettingsLinks m_settings;
};
std::vector<std::string> ScopedKeyFileLinks::s_lines;
const char *ScopedKeyFileLinks::s_pszKeyFile = "";

} // namespace

TEST(KeyFilePath, ARefusedSettingIsSaidToBeRefused)
{
    const ScopedKeyFileLinks links("../keys.bin");
    EXPECT_EQ(KeyFilePath(), "");
    EXPECT_FALSE(CKeyTable::BuildKeys());
    const std::vector<std::string> expected = {
        "Crypto|Key file setting \"../keys.bin\" is not a plain file name", // KeyFilePath
        "Crypto|Key file setting \"../keys.bin\" is not a plain file name", // BuildKeys
        "Crypto|No key file: the \"KeyFile\" setting was refused",
    };
    EXPECT_EQ(ScopedKeyFileLinks::s_lines, expected);
}

TEST(KeyFilePath, LiesUnderTheUserDataFolder)
{
    const std::string path = KeyFilePath();
    const char *pszHome = std::getenv("QUILLMARCH_HOME");
    ASSERT_NE(pszHome, nullptr);
    EXPECT_EQ(path, std::string(pszHome) + "/data/quillmarch/" + kszKeyFileDefault);
}
