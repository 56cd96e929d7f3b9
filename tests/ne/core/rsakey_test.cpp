#include "ne/core/rsakey.h"
#include "tests/ne/core/testkeypair.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using qmtest::CTestKeyPair;

namespace {

// A private key imported from the test pair's parts.
void ImportTestKey(CRsaKey *pkey)
{
    CTestKeyPair &pair = CTestKeyPair::Get();
    uint8_t bPrivate = 1;
    ImportRsaKeyBlob(pkey, kcbBuiltinRsaKey, pair.Modulus().data(), kcbBuiltinRsaExponent,
                     pair.Exponent().data(), &bPrivate, kcbBuiltinRsaPrime, pair.Prime1().data(),
                     kcbBuiltinRsaPrime, pair.Prime2().data());
}

} // namespace

TEST(RsaKey, DecryptsWhatTheLibraryEncrypts)
{
    CTestKeyPair &pair = CTestKeyPair::Get();
    ASSERT_TRUE(pair.FValid());
    CRsaKey key;
    ImportTestKey(&key);
    ASSERT_NE(key.m_pvHandle, nullptr);
    EXPECT_EQ(key.KeyBits(), 2048u);
    EXPECT_EQ(key.KeyBytes(), 256u);
    EXPECT_EQ(key.m_magic, kRsaPrivateMagic);

    for (const std::string &strPlain :
         {std::string("x"), std::string("{\"motd\":\"hello\"}"), std::string(214, 'q')}) {
        const std::vector<uint8_t> vbCipher = pair.Encrypt(strPlain);
        ASSERT_EQ(vbCipher.size(), 256u);
        uint8_t abOut[256];
        const int cb = key.Decrypt(int(vbCipher.size()), vbCipher.data(), sizeof(abOut), abOut);
        ASSERT_EQ(cb, int(strPlain.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(abOut), size_t(cb)), strPlain);
    }
}

// A block that does not decrypt gives 0 bytes, whatever is wrong with it.
TEST(RsaKey, BadBlocksDecryptToNothing)
{
    CTestKeyPair &pair = CTestKeyPair::Get();
    ASSERT_TRUE(pair.FValid());
    CRsaKey key;
    ImportTestKey(&key);
    std::vector<uint8_t> vbCipher = pair.Encrypt("secret");
    ASSERT_EQ(vbCipher.size(), 256u);
    uint8_t abOut[256];

    std::vector<uint8_t> vbFlipped = vbCipher;
    vbFlipped[100] ^= 1;
    EXPECT_EQ(key.Decrypt(256, vbFlipped.data(), sizeof(abOut), abOut), 0);
    EXPECT_EQ(key.Decrypt(255, vbCipher.data(), sizeof(abOut), abOut), 0); // short block
    EXPECT_EQ(key.Decrypt(256, vbCipher.data(), 3, abOut), 0);             // no room
    EXPECT_EQ(key.Decrypt(256, nullptr, sizeof(abOut), abOut), 0);
    EXPECT_EQ(key.Decrypt(256, vbCipher.data(), sizeof(abOut), abOut), 6); // the key still works
}

TEST(RsaKey, FailedImportLeavesNoHandle)
{
    CTestKeyPair &pair = CTestKeyPair::Get();
    ASSERT_TRUE(pair.FValid());
    // Primes that do not multiply to the modulus.
    std::vector<uint8_t> vbPrime = pair.Prime1();
    vbPrime[127] ^= 2;
    CRsaKey key;
    uint8_t bPrivate = 1;
    ImportRsaKeyBlob(&key, kcbBuiltinRsaKey, pair.Modulus().data(), kcbBuiltinRsaExponent,
                     pair.Exponent().data(), &bPrivate, kcbBuiltinRsaPrime, vbPrime.data(),
                     kcbBuiltinRsaPrime, pair.Prime2().data());
    EXPECT_EQ(key.m_pvHandle, nullptr);
    EXPECT_EQ(key.KeyBytes(), 256u);
    uint8_t abIn[256] = {}, abOut[256];
    EXPECT_EQ(key.Decrypt(256, abIn, sizeof(abOut), abOut), 0);

    // A public key imports but cannot decrypt.
    ImportRsaKeyBlob(&key, kcbBuiltinRsaKey, pair.Modulus().data(), kcbBuiltinRsaExponent,
                     pair.Exponent().data(), nullptr, 0, nullptr, 0, nullptr);
    EXPECT_NE(key.m_pvHandle, nullptr);
    EXPECT_EQ(key.m_magic, kRsaPublicMagic);
    const std::vector<uint8_t> vbCipher = pair.Encrypt("secret");
    EXPECT_EQ(key.Decrypt(256, vbCipher.data(), sizeof(abOut), abOut), 0);
}
