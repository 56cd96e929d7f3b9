#include "ne/core/utf.h"

#include <cstring>

namespace {

constexpr uint32_t kchReplacement = 0xFFFD;
constexpr uint32_t kchMaxBmp = 0xFFFF;
constexpr uint32_t kchMaxUnicode = 0x10FFFF;
constexpr uint32_t kchHighSurrogateFirst = 0xD800;
constexpr uint32_t kchHighSurrogateLast = 0xDBFF;
constexpr uint32_t kchLowSurrogateFirst = 0xDC00;
constexpr uint32_t kchLowSurrogateLast = 0xDFFF;
constexpr uint32_t kchFirstSupplementary = 0x10000;

// Accumulating n + 1 bytes as (ch << 6) + byte leaves the lead-byte marks and
// the continuation marks in the value; subtracting these removes them.
constexpr uint32_t s_mpcbTrailOffset[6] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};
constexpr uint8_t s_mpcbFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

int CbTrailing(uint8_t b)
{
    if (b < 0xC0)
        return 0;
    if (b < 0xE0)
        return 1;
    if (b < 0xF0)
        return 2;
    if (b < 0xF8)
        return 3;
    if (b < 0xFC)
        return 4;
    return 5;
}

bool FIsSurrogate(uint32_t ch)
{
    return ch >= kchHighSurrogateFirst && ch <= kchLowSurrogateLast;
}

// The caller has checked that all n trailing bytes are there.
uint32_t ChAccumulate(const uint8_t *pb, int cbTrail)
{
    uint32_t ch = 0;
    for (int ib = 0; ib <= cbTrail; ++ib)
        ch = (ch << 6) + pb[ib];
    return ch - s_mpcbTrailOffset[cbTrail];
}

uint64_t CbSource(uint64_t cbSrc, const char *pchSrc)
{
    if (!pchSrc)
        return 0;
    return cbSrc == kcchUtfNulTerminated ? strlen(pchSrc) : cbSrc;
}

uint64_t CwchSource(uint64_t cwchSrc, const char16_t *pwchSrc)
{
    if (!pwchSrc)
        return 0;
    if (cwchSrc != kcchUtfNulTerminated)
        return cwchSrc;
    uint64_t cwch = 0;
    while (pwchSrc[cwch])
        ++cwch;
    return cwch;
}

int CbUtf8(uint32_t ch)
{
    if (ch < 0x80)
        return 1;
    if (ch < 0x800)
        return 2;
    if (ch < kchFirstSupplementary)
        return 3;
    return 4;
}

void EncodeUtf8(uint32_t ch, int cb, char *pch)
{
    for (int ib = cb - 1; ib > 0; --ib) {
        pch[ib] = static_cast<char>((ch | 0x80) & 0xBF);
        ch >>= 6;
    }
    pch[0] = static_cast<char>(ch | s_mpcbFirstByteMark[cb]);
}

} // namespace

uint64_t Utf16FromUtf8(uint64_t cbSrc, const char *pchSrc, uint64_t cwchMax, char16_t *pwchOut)
{
    const uint64_t cb = CbSource(cbSrc, pchSrc);
    const auto *pb = reinterpret_cast<const uint8_t *>(pchSrc);
    const bool fWrite = pwchOut != nullptr;
    if (fWrite && cwchMax == 0)
        return 0;

    uint64_t cwch = 0;
    uint64_t ib = 0;
    while (ib < cb) {
        const int cbTrail = CbTrailing(pb[ib]);
        if (ib + cbTrail >= cb) {
            // A cut sequence fails the whole text rather than reading past it.
            if (fWrite)
                pwchOut[0] = 0;
            return 0;
        }
        uint32_t ch = ChAccumulate(pb + ib, cbTrail);
        ib += cbTrail + 1;

        char16_t awch[2];
        uint64_t cwchChar = 1;
        if (ch <= kchMaxBmp) {
            awch[0] = static_cast<char16_t>(FIsSurrogate(ch) ? kchReplacement : ch);
        } else if (ch <= kchMaxUnicode) {
            ch -= kchFirstSupplementary;
            awch[0] = static_cast<char16_t>((ch >> 10) + kchHighSurrogateFirst);
            awch[1] = static_cast<char16_t>((ch & 0x3FF) + kchLowSurrogateFirst);
            cwchChar = 2;
        } else {
            awch[0] = static_cast<char16_t>(kchReplacement);
        }

        if (fWrite) {
            if (cwch + cwchChar >= cwchMax)
                break;
            for (uint64_t iwch = 0; iwch < cwchChar; ++iwch)
                pwchOut[cwch + iwch] = awch[iwch];
        }
        cwch += cwchChar;
    }
    if (fWrite)
        pwchOut[cwch] = 0;
    return cwch;
}

uint64_t Utf8FromUtf16(uint64_t cwchSrc, const char16_t *pwchSrc, uint64_t cbMax, char *pchOut)
{
    const uint64_t cwchIn = CwchSource(cwchSrc, pwchSrc);
    const bool fWrite = pchOut != nullptr;
    if (fWrite && cbMax == 0)
        return 0;

    uint64_t cb = 0;
    uint64_t iwch = 0;
    while (iwch < cwchIn) {
        uint32_t ch = pwchSrc[iwch++];
        if (ch >= kchHighSurrogateFirst && ch <= kchHighSurrogateLast) {
            if (iwch >= cwchIn) {
                if (fWrite)
                    pchOut[0] = 0;
                return 0;
            }
            const uint32_t chLow = pwchSrc[iwch];
            if (chLow >= kchLowSurrogateFirst && chLow <= kchLowSurrogateLast) {
                ch = ((ch - kchHighSurrogateFirst) << 10) + (chLow - kchLowSurrogateFirst) +
                     kchFirstSupplementary;
                ++iwch;
            }
            // An unpaired surrogate is written as itself.
        }
        if (ch > kchMaxUnicode)
            ch = kchReplacement;
        const int cbChar = CbUtf8(ch);

        if (fWrite) {
            if (cb + cbChar >= cbMax)
                break;
            EncodeUtf8(ch, cbChar, pchOut + cb);
        }
        cb += cbChar;
    }
    if (fWrite)
        pchOut[cb] = 0;
    return cb;
}

int DecodeUtf8Char(const char *pch, char16_t *pwchOut)
{
    char16_t wchDummy;
    char16_t *pwch = pwchOut ? pwchOut : &wchDummy;
    if (!pch || !pch[0]) {
        *pwch = 0;
        return 0;
    }
    const auto *pb = reinterpret_cast<const uint8_t *>(pch);
    const int cbTrail = CbTrailing(pb[0]);
    // Stop at the terminator: a cut sequence passes its lead byte through.
    for (int ib = 1; ib <= cbTrail; ++ib) {
        if (!pb[ib]) {
            *pwch = pb[0];
            return 1;
        }
    }
    const uint32_t ch = ChAccumulate(pb, cbTrail);
    if (FIsSurrogate(ch) || ch > kchMaxUnicode) {
        *pwch = static_cast<char16_t>(kchReplacement);
        return -1;
    }
    if (ch > kchMaxBmp) {
        *pwch = pb[0];
        return 1;
    }
    *pwch = static_cast<char16_t>(ch);
    return cbTrail + 1;
}

bool FValidUtf8(uint64_t cbSrc, const char *pchSrc)
{
    const uint64_t cb = CbSource(cbSrc, pchSrc);
    const auto *pb = reinterpret_cast<const uint8_t *>(pchSrc);
    uint64_t ib = 0;
    while (ib < cb) {
        if (pb[ib] >= 0x80 && pb[ib] <= 0x9F)
            return false;
        const int cbTrail = CbTrailing(pb[ib]);
        if (ib + cbTrail >= cb)
            return false;
        for (int ibTrail = 1; ibTrail <= cbTrail; ++ibTrail) {
            if ((pb[ib + ibTrail] & 0xC0) != 0x80)
                return false;
        }
        ib += cbTrail + 1;
    }
    return true;
}
