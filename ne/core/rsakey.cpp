#include "ne/core/rsakey.h"

#include "ne/core/servicelinks.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/md.h>
#include <mbedtls/rsa.h>
#include <new>

namespace {

constexpr char kszLogChannel[] = "Crypto";
// Personalisation of the blinding generator; any fixed text serves.
constexpr char kszDrbgPersonal[] = "halvane rsa blinding";

// The imported key and the generator its private operations blind with. The
// library locks both internally, so one handle serves every thread.
struct SRsaHandle
{
    mbedtls_rsa_context rsa;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;

    SRsaHandle()
    {
        mbedtls_rsa_init(&rsa, MBEDTLS_RSA_PKCS_V21, MBEDTLS_MD_SHA1);
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
    }
    ~SRsaHandle()
    {
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
        mbedtls_rsa_free(&rsa); // wipes the numbers
    }
    SRsaHandle(const SRsaHandle &) = delete;
    SRsaHandle &operator=(const SRsaHandle &) = delete;
};

void LogCrypto(const char *pszWhat, int rc)
{
    CoreLog(kszLogChannel, "%s (error: -0x%04x)", pszWhat, unsigned(-rc));
}

// The library's code of the first failing step, or 0.
int ImportInto(SRsaHandle *phandle, uint32_t cbKey, const uint8_t *pbModulus, uint32_t cbExponent,
               const uint8_t *pbExponent, bool fPrivate, uint32_t cbPrime1, const uint8_t *pbPrime1,
               uint32_t cbPrime2, const uint8_t *pbPrime2)
{
    int rc = mbedtls_rsa_import_raw(&phandle->rsa, pbModulus, cbKey, fPrivate ? pbPrime1 : nullptr,
                                    fPrivate ? cbPrime1 : 0, fPrivate ? pbPrime2 : nullptr,
                                    fPrivate ? cbPrime2 : 0, nullptr, 0, pbExponent, cbExponent);
    if (rc == 0)
        rc = mbedtls_rsa_complete(&phandle->rsa);
    if (rc == 0)
        rc = fPrivate ? mbedtls_rsa_check_privkey(&phandle->rsa) : mbedtls_rsa_check_pubkey(&phandle->rsa);
    if (rc == 0 && mbedtls_rsa_get_len(&phandle->rsa) != cbKey)
        rc = MBEDTLS_ERR_RSA_BAD_INPUT_DATA;
    if (rc == 0 && fPrivate)
        rc = mbedtls_ctr_drbg_seed(&phandle->drbg, mbedtls_entropy_func, &phandle->entropy,
                                   reinterpret_cast<const unsigned char *>(kszDrbgPersonal),
                                   sizeof(kszDrbgPersonal) - 1);
    return rc;
}

} // namespace

CRsaKey::~CRsaKey()
{
    delete static_cast<SRsaHandle *>(m_pvHandle);
}

CRsaKey *ImportRsaKeyBlob(CRsaKey *pkey, uint32_t cbKey, const uint8_t *pbModulus, uint32_t cbExponent,
                          const uint8_t *pbExponent, const void *pvPrivate, uint32_t cbPrime1,
                          const uint8_t *pbPrime1, uint32_t cbPrime2, const uint8_t *pbPrime2)
{
    const bool fPrivate = pvPrivate != nullptr;
    delete static_cast<SRsaHandle *>(pkey->m_pvHandle);
    pkey->m_pvHandle = nullptr;
    pkey->m_nReserved = 0;
    pkey->m_cbitKey = cbKey * 8;
    pkey->m_magic = fPrivate ? kRsaPrivateMagic : kRsaPublicMagic;

    if (!pbModulus || !pbExponent || cbKey == 0 || cbExponent == 0 ||
        (fPrivate && (!pbPrime1 || !pbPrime2 || cbPrime1 == 0 || cbPrime2 == 0))) {
        LogCrypto("RSA key import: missing key parts", MBEDTLS_ERR_RSA_BAD_INPUT_DATA);
        return pkey;
    }
    SRsaHandle *phandle = new (std::nothrow) SRsaHandle;
    if (!phandle) {
        LogCrypto("RSA key import: out of memory", MBEDTLS_ERR_RSA_BAD_INPUT_DATA);
        return pkey;
    }
    const int rc = ImportInto(phandle, cbKey, pbModulus, cbExponent, pbExponent, fPrivate, cbPrime1, pbPrime1,
                              cbPrime2, pbPrime2);
    if (rc != 0) {
        LogCrypto("RSA key import failed", rc);
        delete phandle;
        return pkey;
    }
    pkey->m_pvHandle = phandle;
    return pkey;
}

int CRsaKey::Decrypt(int cbIn, const uint8_t *pbIn, int cbOutMax, uint8_t *pbOut) const
{
    SRsaHandle *phandle = static_cast<SRsaHandle *>(m_pvHandle);
    if (!phandle || m_magic != kRsaPrivateMagic || !pbIn || !pbOut || cbOutMax < 0 ||
        cbIn != int(mbedtls_rsa_get_len(&phandle->rsa)))
        return 0;
    size_t cbOut = 0;
    const int rc = mbedtls_rsa_rsaes_oaep_decrypt(&phandle->rsa, mbedtls_ctr_drbg_random, &phandle->drbg,
                                                  MBEDTLS_RSA_PRIVATE, nullptr, 0, &cbOut, pbIn, pbOut,
                                                  size_t(cbOutMax));
    return rc == 0 ? int(cbOut) : 0;
}
