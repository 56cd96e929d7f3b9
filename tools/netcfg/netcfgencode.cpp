#include "tools/netcfg/netcfgencode.h"

#include "ne/core/keytable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/rsa.h>

namespace {

constexpr int kcbOaepSha1Overhead = 42; // two SHA-1 digests and two bytes

std::string Base64Url(const std::vector<uint8_t> &vb)
{
    static constexpr char s_szAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string str;
    str.reserve((vb.size() + 2) / 3 * 4);
    for (size_t i = 0; i < vb.size(); i += 3) {
        const uint32_t n = uint32_t(vb[i]) << 16 | (i + 1 < vb.size() ? uint32_t(vb[i + 1]) << 8 : 0) |
                           (i + 2 < vb.size() ? uint32_t(vb[i + 2]) : 0);
        const size_t cch = i + 2 < vb.size() ? 4 : i + 1 < vb.size() ? 3 : 2;
        for (size_t j = 0; j < cch; ++j)
            str.push_back(s_szAlphabet[(n >> (18 - 6 * j)) & 63]);
    }
    return str;
}

} // namespace

bool FReadNetcfgKeyFile(const std::string &strPath, SNetcfgPublicKey *pkey, std::string *pstrError)
{
    std::vector<uint8_t> vb(kcbKeyFile + 1);
    std::FILE *pfile = std::fopen(strPath.c_str(), "rb");
    if (!pfile) {
        *pstrError = "cannot open the key file \"" + strPath + "\"";
        return false;
    }
    const size_t cb = std::fread(vb.data(), 1, vb.size(), pfile);
    std::fclose(pfile);
    if (cb != size_t(kcbKeyFile) || std::memcmp(vb.data(), kszKeyFileMagic, kibKeyFileSeed) != 0) {
        *pstrError = "\"" + strPath + "\" is not a key file";
        return false;
    }
    const uint32_t seed = uint32_t(vb[kibKeyFileSeed]) | uint32_t(vb[kibKeyFileSeed + 1]) << 8 |
                          uint32_t(vb[kibKeyFileSeed + 2]) << 16 | uint32_t(vb[kibKeyFileSeed + 3]) << 24;
    pkey->vbModulus.assign(vb.begin() + kibKeyFileModulus, vb.begin() + kibKeyFileModulus + kcbBuiltinRsaKey);
    pkey->vbExponent.assign(vb.begin() + kibKeyFileExponent,
                            vb.begin() + kibKeyFileExponent + kcbBuiltinRsaExponent);
    XorKeyStream(seed, kcbBuiltinRsaKey, pkey->vbModulus.data());
    XorKeyStream(seed, kcbBuiltinRsaExponent, pkey->vbExponent.data());
    return true;
}

bool FEncryptNetcfgText(const SNetcfgPublicKey &key, const std::string &strPlain, std::string *pstrOut,
                        std::string *pstrError)
{
    mbedtls_rsa_context rsa;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_rsa_init(&rsa, MBEDTLS_RSA_PKCS_V21, MBEDTLS_MD_SHA1);
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    static constexpr unsigned char s_abPersonal[] = "netcfg";
    bool fOk = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, s_abPersonal, sizeof(s_abPersonal)) == 0 &&
               mbedtls_rsa_import_raw(&rsa, key.vbModulus.data(), key.vbModulus.size(), nullptr, 0, nullptr, 0,
                                      nullptr, 0, key.vbExponent.data(), key.vbExponent.size()) == 0 &&
               mbedtls_rsa_complete(&rsa) == 0 && mbedtls_rsa_check_pubkey(&rsa) == 0;
    if (!fOk)
        *pstrError = "the key's public half does not import";
    const size_t cbBlock = mbedtls_rsa_get_len(&rsa);
    const size_t cbPiece = cbBlock > size_t(kcbOaepSha1Overhead) ? cbBlock - kcbOaepSha1Overhead : 0;
    std::vector<uint8_t> vbCipher;
    for (size_t ib = 0; fOk && ib < strPlain.size(); ib += cbPiece) {
        const size_t cb = std::min(cbPiece, strPlain.size() - ib);
        std::vector<uint8_t> vbBlock(cbBlock);
        fOk = mbedtls_rsa_rsaes_oaep_encrypt(&rsa, mbedtls_ctr_drbg_random, &drbg, MBEDTLS_RSA_PUBLIC, nullptr, 0,
                                             cb, reinterpret_cast<const unsigned char *>(strPlain.data()) + ib,
                                             vbBlock.data()) == 0;
        if (!fOk)
            *pstrError = "a block does not encrypt";
        vbCipher.insert(vbCipher.end(), vbBlock.begin(), vbBlock.end());
    }
    if (fOk)
        *pstrOut = Base64Url(vbCipher);
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
    mbedtls_rsa_free(&rsa);
    return fOk;
}
