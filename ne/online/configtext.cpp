#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/allocstack.h"
#include "ne/core/base64.h"
#include "ne/core/keytable.h"
#include "ne/core/rsakey.h"
#include "ne/core/scratchary.h"
#include "ne/online/netconfig.h"

// Decoding of the configuration server's answers: base64url text of RSA-OAEP blocks under the
// program's key (slot 0), whose plain texts join into the JSON record.

namespace {

constexpr char kszLogChannel[] = "OnlineConfig";
constexpr int kcbPlainMin = 2; // a shorter result is no configuration

void LogConfig(const char *pszWhat)
{
    qv::LogChannel(kszLogChannel, "%s", pszWhat);
}

// Decrypts block after block onto the output; false at the first failure.
bool FDecryptBlocks(const CRsaKey &key, int cbCipher, const uint8_t *pbCipher, CAry<char> *paryOut)
{
    const int cbBlock = int(key.KeyBytes());
    for (int ib = 0; ib < cbCipher; ib += cbBlock) {
        paryOut->Reserve(paryOut->C() + cbBlock);
        uint8_t *pbOut = reinterpret_cast<uint8_t *>(paryOut->m_pv + paryOut->m_c);
        const int cbPlain = key.Decrypt(cbBlock, pbCipher + ib, cbBlock, pbOut);
        if (cbPlain <= 0)
            return false;
        paryOut->m_c += cbPlain;
    }
    return true;
}

} // namespace

bool CNetConfigManager::DecodeResponse(const char *pchText, int cchText, CAry<char> *paryOut)
{
    paryOut->m_c = 0;
    if (!pchText || cchText <= 0) {
        LogConfig("Encrypted configuration text is empty");
        return false;
    }
    const CRsaKey *pkey = CKeyTable::PKey(0);
    if (!pkey || pkey->KeyBytes() == 0) {
        LogConfig("No key to decrypt the configuration text");
        return false;
    }

    CAllocStackFrame frame;
    const int cbMax = (cchText + 3) / 4 * 3;
    uint8_t *pbCipher = static_cast<uint8_t *>(PvScratchAlloc(uint64_t(cbMax)));
    const int cbCipher = pbCipher ? Base64UrlDecode(cchText, pchText, cbMax, pbCipher, false) : -1;
    bool fOk = cbCipher > 0;
    if (!fOk)
        LogConfig("Encrypted configuration text is not base64url");
    else if (!(fOk = cbCipher % int(pkey->KeyBytes()) == 0))
        LogConfig("Encrypted configuration text is not a whole number of key blocks");
    else if (!(fOk = FDecryptBlocks(*pkey, cbCipher, pbCipher, paryOut)))
        LogConfig("A block of the configuration text does not decrypt");
    else if (!(fOk = paryOut->C() >= kcbPlainMin && paryOut->C() < cbCipher))
        LogConfig("Decrypted configuration text has an impossible length");

    if (!fOk) {
        paryOut->Free();
        return false;
    }
    paryOut->Append('\0');
    paryOut->m_c -= 1; // the NUL follows the text without counting in its length
    return true;
}
