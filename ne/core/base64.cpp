#include "ne/core/base64.h"

namespace {

// The standard alphabet, then the URL-safe one.
constexpr char s_szBase64Alphabets[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int kcchAlphabet = 64;
constexpr int kichStandard = 0;
constexpr int kichUrlSafe = 64;
constexpr char kchPad = '=';

// White space as the C locale has it; locale-independent on purpose.
bool FIsSpace(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// 0 to 63, or -1 for a character outside the alphabet.
int SymbolFromCh(char ch, int ichAlphabet, bool fLenient)
{
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    const int ichOther = ichAlphabet == kichStandard ? kichUrlSafe : kichStandard;
    if (ch == s_szBase64Alphabets[ichAlphabet + 62] || (fLenient && ch == s_szBase64Alphabets[ichOther + 62]))
        return 62;
    if (ch == s_szBase64Alphabets[ichAlphabet + 63] || (fLenient && ch == s_szBase64Alphabets[ichOther + 63]))
        return 63;
    return -1;
}

int Decode(int cchSrc, const char *pchSrc, int cbMax, uint8_t *pbOut, int ichAlphabet, bool fLenient)
{
    if (cchSrc < 0 || cbMax < 0 || (cchSrc > 0 && !pchSrc) || (cbMax > 0 && !pbOut))
        return -1;

    int cb = 0;
    int ich = 0;
    bool fLast = false;
    while (!fLast) {
        uint32_t grp = 0;
        int cSym = 0;
        while (cSym < 4) {
            if (ich >= cchSrc) {
                fLast = true;
                break;
            }
            const char ch = pchSrc[ich++];
            if (FIsSpace(ch))
                continue;
            if (ch == kchPad) {
                fLast = true;
                break;
            }
            const int sym = SymbolFromCh(ch, ichAlphabet, fLenient);
            if (sym < 0)
                return -1;
            grp = (grp << 6) | static_cast<uint32_t>(sym);
            ++cSym;
        }
        if (cSym == 0)
            break;
        if (cSym == 1)
            return -1;
        // Left-align the collected fields in 24 bits, then take whole bytes.
        grp <<= 6 * (4 - cSym);
        const int cbGrp = cSym - 1;
        if (cb + cbGrp > cbMax)
            return -1;
        for (int ib = 0; ib < cbGrp; ++ib)
            pbOut[cb++] = static_cast<uint8_t>(grp >> (16 - 8 * ib));
    }
    return cb;
}

} // namespace

int Base64Encode(int cbSrc, const uint8_t *pbSrc, int cchMax, char *pchOut, bool fPad)
{
    if (cbSrc < 0 || cchMax < 0 || (cbSrc > 0 && !pbSrc) || (cchMax > 0 && !pchOut))
        return -1;

    const char *pchAlphabet = s_szBase64Alphabets + kichStandard;
    int cch = 0;
    for (int ib = 0; ib < cbSrc; ib += 3) {
        const int cbGrp = cbSrc - ib < 3 ? cbSrc - ib : 3;
        uint32_t grp = static_cast<uint32_t>(pbSrc[ib]) << 16;
        if (cbGrp > 1)
            grp |= static_cast<uint32_t>(pbSrc[ib + 1]) << 8;
        if (cbGrp > 2)
            grp |= pbSrc[ib + 2];
        const int cchGrp = cbGrp + 1;
        if (cchGrp > cchMax - cch)
            return -1;
        for (int iSym = 0; iSym < cchGrp; ++iSym)
            pchOut[cch++] = pchAlphabet[(grp >> (18 - 6 * iSym)) & (kcchAlphabet - 1)];
    }
    if (fPad) {
        while (cch % 4 != 0) {
            if (cch >= cchMax)
                return -1;
            pchOut[cch++] = kchPad;
        }
    }
    return cch;
}

int Base64Decode(int cchSrc, const char *pchSrc, int cbMax, uint8_t *pbOut, bool fLenient)
{
    return Decode(cchSrc, pchSrc, cbMax, pbOut, kichStandard, fLenient);
}

int Base64UrlDecode(int cchSrc, const char *pchSrc, int cbMax, uint8_t *pbOut, bool fLenient)
{
    return Decode(cchSrc, pchSrc, cbMax, pbOut, kichUrlSafe, fLenient);
}
