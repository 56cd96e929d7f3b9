#pragma once

#include "ne/core/keytable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/rsa.h>
#include <string>
#include <vector>

namespace qmtest {

// A 2048-bit RSA-OAEP (SHA-1) key pair made once per test program from a
// fixed seed, the parts of it a key file holds, and public-key encryption
// standing in for the servers.
class CTestKeyPair
{
public:
    static CTestKeyPair &Get()
    {
        static CTestKeyPair s_keypair;
        return s_keypair;
    }

    bool FValid() const { return m_fValid; }
    const std::vector<uint8_t> &Modulus() const { return m_vbModulus; }
    const std::vector<uint8_t> &Prime1() const { return m_vbPrime1; }
    const std::vector<uint8_t> &Prime2() const { return m_vbPrime2; }
    const std::vector<uint8_t> &Exponent() const { return m_vbExponent; }

    // One OAEP block of the plaintext; empty when it does not fit.
    std::vector<uint8_t> Encrypt(const std::string &strPlain)
    {
        std::vector<uint8_t> vb(kcbBuiltinRsaKey);
        if (mbedtls_rsa_rsaes_oaep_encrypt(
                &m_rsa, mbedtls_ctr_drbg_random, &m_drbg, MBEDTLS_RSA_PUBLIC, nullptr, 0, strPlain.size(),
                reinterpret_cast<const unsigned char *>(strPlain.data()), vb.data()) != 0)
            vb.clear();
        return vb;
    }

    // The key file's bytes for this pair and two runtime keys.
    std::vector<uint8_t> KeyFileBytes(uint32_t seed, const uint8_t *pbKey16, const uint8_t *pbKey16b) const
    {
        std::vector<uint8_t> vb(kcbKeyFile);
        std::memcpy(vb.data(), kszKeyFileMagic, kibKeyFileSeed);
        for (int i = 0; i < 4; ++i)
            vb[kibKeyFileSeed + i] = uint8_t(seed >> (8 * i));
        auto put = [&](int ib, const uint8_t *pb, int cb) {
            std::memcpy(vb.data() + ib, pb, size_t(cb));
            XorKeyStream(seed, cb, vb.data() + ib);
        };
        put(kibKeyFileKey16, pbKey16, kcbRuntimeKey);
        put(kibKeyFileKey16b, pbKey16b, kcbRuntimeKey);
        put(kibKeyFileExponent, m_vbExponent.data(), kcbBuiltinRsaExponent);
        put(kibKeyFileModulus, m_vbModulus.data(), kcbBuiltinRsaKey);
        put(kibKeyFilePrime1, m_vbPrime1.data(), kcbBuiltinRsaPrime);
        put(kibKeyFilePrime2, m_vbPrime2.data(), kcbBuiltinRsaPrime);
        return vb;
    }

private:
    CTestKeyPair()
    {
        mbedtls_rsa_init(&m_rsa, MBEDTLS_RSA_PKCS_V21, MBEDTLS_MD_SHA1);
        mbedtls_ctr_drbg_init(&m_drbg);
        static constexpr unsigned char s_abPersonal[] = "quillmarch test key";
        m_fValid =
            mbedtls_ctr_drbg_seed(&m_drbg, FixedEntropy, &m_nEntropy, s_abPersonal, sizeof(s_abPersonal)) ==
                0 &&
            mbedtls_rsa_gen_key(&m_rsa, mbedtls_ctr_drbg_random, &m_drbg, kcbBuiltinRsaKey * 8, 65537) == 0;
        m_vbModulus.resize(kcbBuiltinRsaKey);
        m_vbPrime1.resize(kcbBuiltinRsaPrime);
        m_vbPrime2.resize(kcbBuiltinRsaPrime);
        m_vbExponent.resize(kcbBuiltinRsaExponent);
        m_fValid = m_fValid &&
                   mbedtls_rsa_export_raw(&m_rsa, m_vbModulus.data(), m_vbModulus.size(), m_vbPrime1.data(),
                                          m_vbPrime1.size(), m_vbPrime2.data(), m_vbPrime2.size(), nullptr, 0,
                                          m_vbExponent.data(), m_vbExponent.size()) == 0;
    }
    ~CTestKeyPair()
    {
        mbedtls_ctr_drbg_free(&m_drbg);
        mbedtls_rsa_free(&m_rsa);
    }

    // A counter, so every run makes the same key.
    static int FixedEntropy(void *pv, unsigned char *pb, size_t cb)
    {
        uint32_t *pn = static_cast<uint32_t *>(pv);
        for (size_t i = 0; i < cb; ++i)
            pb[i] = uint8_t((*pn)++ * 2654435761u >> 24);
        return 0;
    }

    mbedtls_rsa_context m_rsa;
    mbedtls_ctr_drbg_context m_drbg;
    uint32_t m_nEntropy = 1;
    bool m_fValid = false;
    std::vector<uint8_t> m_vbModulus, m_vbPrime1, m_vbPrime2, m_vbExponent;
};

// Writes the bytes as the key file, making its folder; false when it cannot.
inline bool FWriteKeyFile(const std::vector<uint8_t> &vb)
{
    const std::string path = KeyFilePath();
    if (path.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::FILE *pfile = std::fopen(path.c_str(), "wb");
    if (!pfile)
        return false;
    const bool fOk = std::fwrite(vb.data(), 1, vb.size(), pfile) == vb.size();
    return std::fclose(pfile) == 0 && fOk;
}

inline void RemoveKeyFile()
{
    std::error_code ec;
    std::filesystem::remove(KeyFilePath(), ec);
}

} // namespace qmtest
