#pragma once

#include "extern/standin/modules/modules.h"
#include "extern/standin/wintrust/wintrust.h"
#include "tests/support/temphome.h"

#include <cstdio>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/rsa.h>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// A 3072-bit RSA key pair made at test time (no key material lives in the tree), with its public
// half as the 411-byte "RSA1" blob the trust provider reads.
class CTestSigner
{
public:
    CTestSigner()
    {
        mbedtls_entropy_init(&m_entropy);
        mbedtls_ctr_drbg_init(&m_drbg);
        mbedtls_rsa_init(&m_rsa, MBEDTLS_RSA_PKCS_V15, MBEDTLS_MD_NONE);
        static const char kszPers[] = "test signer";
        m_fOk =
            mbedtls_ctr_drbg_seed(&m_drbg, mbedtls_entropy_func, &m_entropy,
                                  reinterpret_cast<const unsigned char *>(kszPers), sizeof(kszPers)) == 0 &&
            mbedtls_rsa_gen_key(&m_rsa, mbedtls_ctr_drbg_random, &m_drbg, 3072, 65537) == 0;
        if (!m_fOk)
            return;
        const uint32_t aHeader[6] = {0x31415352, 3072, 3, 384, 0, 0};
        for (uint32_t n : aHeader)
            for (int i = 0; i < 4; ++i)
                m_blob.push_back(uint8_t(n >> (8 * i)));
        uint8_t abExp[3], abMod[384];
        m_fOk = mbedtls_rsa_export_raw(&m_rsa, abMod, sizeof(abMod), nullptr, 0, nullptr, 0, nullptr, 0,
                                       abExp, sizeof(abExp)) == 0;
        m_blob.insert(m_blob.end(), abExp, abExp + 3);
        m_blob.insert(m_blob.end(), abMod, abMod + 384);
    }
    ~CTestSigner()
    {
        mbedtls_rsa_free(&m_rsa);
        mbedtls_ctr_drbg_free(&m_drbg);
        mbedtls_entropy_free(&m_entropy);
    }
    CTestSigner(const CTestSigner &) = delete;
    CTestSigner &operator=(const CTestSigner &) = delete;

    bool FOk() const { return m_fOk && m_blob.size() == wintrust::kcbRsaKeyBlob; }
    const wintrust::KeyBlob &Blob() const { return m_blob; }

    // This key's signature over the file's bytes as they are now.
    wintrust::SSignature Sign(const std::string &path)
    {
        wintrust::SSignature sig{m_blob, std::vector<uint8_t>(384)};
        FILE *pf = std::fopen(path.c_str(), "rb");
        uint8_t abDigest[32] = {};
        const bool fDigest = pf && wintrust::FDigestFile(fileno(pf), abDigest);
        if (pf)
            std::fclose(pf);
        if (!fDigest || mbedtls_rsa_pkcs1_sign(&m_rsa, mbedtls_ctr_drbg_random, &m_drbg, MBEDTLS_RSA_PRIVATE,
                                               MBEDTLS_MD_SHA256, 32, abDigest, sig.abSig.data()) != 0)
            sig.abSig.clear();
        return sig;
    }

    // Two keys for the whole test program: making 3072-bit keys takes a while.
    static CTestSigner &Publisher()
    {
        static CTestSigner s_signer;
        return s_signer;
    }
    static CTestSigner &Stranger()
    {
        static CTestSigner s_signer;
        return s_signer;
    }

private:
    mbedtls_entropy_context m_entropy;
    mbedtls_ctr_drbg_context m_drbg;
    mbedtls_rsa_context m_rsa;
    wintrust::KeyBlob m_blob;
    bool m_fOk = false;
};

inline bool FWriteFile(const std::string &path, const void *pv, size_t cb)
{
    FILE *pf = std::fopen(path.c_str(), "wb");
    if (!pf)
        return false;
    const bool fOk = std::fwrite(pv, 1, cb, pf) == cb;
    return std::fclose(pf) == 0 && fOk;
}

// Makes a fresh program folder holding the publisher's key and installs a library there: its
// file, signed by the publisher (primary and one nested signature) when fSigned, and its image
// in the modules stand-in. Returns the library's full path.
inline std::string InstallLibrary(const char *pszName, const modules::SImage &image, bool fSigned)
{
    const std::string folder = qmtest::MakeTempDir("program") + "/";
    modules::SetProgramFolderForTest(folder);
    CTestSigner &publisher = CTestSigner::Publisher();
    FWriteFile(folder + "publisher.key", publisher.Blob().data(), publisher.Blob().size());
    const std::string path = folder + pszName;
    static const char kszBytes[] = "library image bytes";
    FWriteFile(path, kszBytes, sizeof(kszBytes));
    if (fSigned)
        wintrust::FWriteSignatureBlock(path, {publisher.Sign(path), publisher.Sign(path)});
    modules::Install(path, image);
    return path;
}

} // namespace qvtest
