#include "extern/qvapp/Src/qvbcrypt.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/base64.h"

#include <cstdint>
#include <mbedtls/sha256.h>

namespace qv {
namespace {

constexpr char kszChannel[] = "BCrypt";
constexpr int kcbDigest = 32;
constexpr int kcchDigestBase64 = 44;

class QvBCryptImpl final : public IQvBCrypt
{
public:
    ~QvBCryptImpl() override
    {
        if (m_fReady)
            mbedtls_sha256_free(&m_sha);
    }

    void HashToBase64(std::string *pOut, const void *pvData, size_t cb) override
    {
        pOut->clear();
        if (!m_fReady)
            Prepare();
        if (!m_fReady)
            return;
        int status = mbedtls_sha256_starts_ret(&m_sha, 0);
        if (status == 0 && cb)
            status = mbedtls_sha256_update_ret(&m_sha, static_cast<const unsigned char *>(pvData), cb);
        if (status != 0) {
            LogChannel(kszChannel, "Error 0x%x returned by BCryptHashData\n", uint32_t(status));
            return;
        }
        uint8_t abDigest[kcbDigest] = {};
        if ((status = mbedtls_sha256_finish_ret(&m_sha, abDigest)) != 0) {
            LogChannel(kszChannel, "Error 0x%x returned by BCryptFinishHash\n", uint32_t(status));
            return;
        }
        char ach[kcchDigestBase64];
        const int cch = Base64Encode(kcbDigest, abDigest, kcchDigestBase64, ach, true);
        if (cch != kcchDigestBase64) {
            LogChannel(kszChannel, "Failed at CryptBinaryToString: %d\n", cch);
            return;
        }
        pOut->assign(ach, size_t(cch));
    }

private:
    void Prepare()
    {
        mbedtls_sha256_init(&m_sha);
        m_fReady = true;
    }

    bool m_fReady = false;
    mbedtls_sha256_context m_sha;
};

} // namespace

IQvBCrypt *NewBCrypt()
{
    return new QvBCryptImpl;
}

} // namespace qv
