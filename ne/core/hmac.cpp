#include "ne/core/hmac.h"

#include "ne/core/servicelinks.h"

#include <cstring>
#include <mbedtls/md.h>
#include <mbedtls/platform_util.h>

namespace {

constexpr char kszLogChannel[] = "Crypto";

} // namespace

bool HmacSha1(int cbKey, const uint8_t *pbKey, int cbData, const uint8_t *pbData, uint8_t abOut[kcbHmacSha1])
{
    if (cbKey < 0 || cbData < 0 || (!pbKey && cbKey > 0) || (!pbData && cbData > 0) || !abOut) {
        CoreLog(kszLogChannel, "HMAC-SHA1: invalid arguments");
        return false;
    }
    const mbedtls_md_info_t *pinfo = mbedtls_md_info_from_type(MBEDTLS_MD_SHA1);
    if (!pinfo || mbedtls_md_get_size(pinfo) != kcbHmacSha1) {
        CoreLog(kszLogChannel, "HMAC-SHA1: the digest is not available");
        return false;
    }
    // Empty inputs may come as null; the library wants an address.
    static constexpr uint8_t s_bNone = 0;
    uint8_t abMac[kcbHmacSha1];
    const int rc = mbedtls_md_hmac(pinfo, pbKey ? pbKey : &s_bNone, size_t(cbKey), pbData ? pbData : &s_bNone,
                                   size_t(cbData), abMac);
    if (rc != 0) {
        CoreLog(kszLogChannel, "HMAC-SHA1 failed (error: -0x%04x)", unsigned(-rc));
        return false;
    }
    std::memcpy(abOut, abMac, sizeof(abMac));
    mbedtls_platform_zeroize(abMac, sizeof(abMac));
    return true;
}
