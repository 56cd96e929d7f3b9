#include "ne/online/configtext.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/core/allocstack.h"
#include "ne/core/base64.h"
#include "ne/core/keytable.h"
#include "ne/core/rsakey.h"
#include "ne/core/scratchary.h"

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
    if (cbBlock <= 0)
        return false;
    for (int ib = 0; ib < cbCipher; ib += cbBlock) {
        const int cbIn = cbCipher - ib < cbBlock ? cbCipher - ib : cbBlock;
        paryOut->Reserve(paryOut->C() + cbBlock);
        uint8_t *pbOut = reinterpret_cast<uint8_t *>(paryOut->m_pv + paryOut->m_c);
        const int cbPlain = key.Decrypt(cbIn, pbCipher + ib, cbBlock, pbOut);
        if (cbPlain <= 0)
            return false;
        paryOut->m_c += cbPlain;
    }
    return true;
}

} // namespace

bool DecryptConfigText(const char *pchText, int cchText, CAry<char> *paryOut)
{
    paryOut->m_c = 0;
    if (!pchText || cchText <= 0) {
        LogConfig("Encrypted configuration text is empty");
        return false;
    }
    const CRsaKey *pkey = CKeyTable::PKey(0);
    if (!pkey) {
        LogConfig("No key to decrypt the configuration text");
        return false;
    }

    CAllocStackFrame frame;
    const int cbMax = (cchText + 3) / 4 * 3;
    uint8_t *pbCipher = static_cast<uint8_t *>(PvScratchAlloc(uint64_t(cbMax)));
    const int cbCipher = pbCipher ? Base64Decode(cchText, pchText, cbMax, pbCipher, false) : -1;
    bool fOk = cbCipher > 0;
    if (!fOk)
        LogConfig("Encrypted configuration text is not Base64");
    else if (!(fOk = FDecryptBlocks(*pkey, cbCipher, pbCipher, paryOut)))
        LogConfig("A block of the configuration text does not decrypt");
    else if (!(fOk = paryOut->C() >= kcbPlainMin))
        LogConfig("Decrypted configuration text is too short");

    if (!fOk) {
        paryOut->Free();
        return false;
    }
    paryOut->Append('\0');
    return true;
}
