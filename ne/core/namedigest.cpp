#include "ne/core/namedigest.h"

#include "ne/core/md5.h"
#include "ne/core/str.h"

#include <cstring>

uint32_t HashNameNoCase(const char *pszName)
{
    constexpr uint32_t kHashMul = 997;
    constexpr uint32_t kByteMul = 103;
    uint32_t h = 0;
    if (!pszName)
        return h;
    for (const char *pch = pszName; *pch; ++pch)
        h = h * kHashMul + uint32_t(uint8_t(ChLowerAscii(*pch))) * kByteMul;
    return h;
}

int CompareNamesNoCase(const char *pszA, const char *pszB)
{
    return CompareSzNoCase(pszA, pszB);
}

namespace {

SMd5Context *PContext(uint8_t *pb)
{
    return reinterpret_cast<SMd5Context *>(pb);
}

CStr StrZeroDigest()
{
    const uint8_t abZero[kcbGuid] = {};
    return SMd5Name::ToHexString(abZero);
}

} // namespace

static_assert(sizeof(SMd5Context) <= sizeof(SMd5Name::m_abContext));

void SMd5Name::Init()
{
    m_fFinished = 0;
    std::memset(m_abDigest, 0, sizeof(m_abDigest));
    Md5Init(PContext(m_abContext));
}

void SMd5Name::Update(uint32_t cb, const void *pv)
{
    Md5Update(PContext(m_abContext), static_cast<const uint8_t *>(pv), cb);
}

void SMd5Name::UpdateCString(const char *psz)
{
    if (psz)
        Update(uint32_t(std::strlen(psz)), psz);
}

void SMd5Name::UpdateString(const CStr &str)
{
    Update(uint32_t(str.Cch()), str.Psz());
}

void SMd5Name::Finalize()
{
    Md5Final(PContext(m_abContext), m_abDigest);
    m_fFinished = 1;
}

void SMd5Name::FinalizeOnce()
{
    if (!m_fFinished)
        Finalize();
}

void SMd5Name::GetDigest(uint8_t abDigest[kcbGuid]) const
{
    std::memcpy(abDigest, m_abDigest, kcbGuid);
}

CStr SMd5Name::ToHexString(const uint8_t abDigest[kcbGuid])
{
    char ach[kcchDigestHex + 1];
    return CStr(DigestToHex(abDigest, ach));
}

CStr SMd5Name::HashOfValue(uint32_t cb, const void *pv)
{
    if (cb == 0)
        return StrZeroDigest();
    SMd5Name name;
    name.Init();
    name.Update(cb, pv);
    name.Finalize();
    return ToHexString(name.m_abDigest);
}

CStr SMd5Name::HashOfString(const CStr &str)
{
    const int cch = str.Cch();
    if (cch == 0)
        return StrZeroDigest();
    SMd5Name name;
    name.Init();
    const char *pch = str.Psz();
    for (int ich = 0; ich < cch; ++ich) {
        const char chLower = ChLowerAscii(pch[ich]);
        name.Update(1, &chLower);
    }
    name.Finalize();
    return ToHexString(name.m_abDigest);
}

char *DigestToHex(const uint8_t abDigest[kcbGuid], char pchOut[kcchDigestHex + 1])
{
    static const char s_achHex[] = "0123456789abcdef";
    for (int i = 0; i < kcbGuid; ++i) {
        pchOut[2 * i] = s_achHex[abDigest[i] >> 4];
        pchOut[2 * i + 1] = s_achHex[abDigest[i] & 0xf];
    }
    pchOut[kcchDigestHex] = '\0';
    return pchOut;
}

bool FEqualGuid(const uint8_t abA[kcbGuid], const uint8_t abB[kcbGuid])
{
    return std::memcmp(abA, abB, kcbGuid) == 0;
}

bool FIsZeroGuid(const uint8_t ab[kcbGuid])
{
    const uint8_t abZero[kcbGuid] = {};
    return FEqualGuid(ab, abZero);
}

uint32_t HashGuid(const uint8_t ab[kcbGuid])
{
    uint32_t h = 0;
    for (int i = 0; i < kcbGuid; i += 4)
        h ^= uint32_t(ab[i]) | uint32_t(ab[i + 1]) << 8 | uint32_t(ab[i + 2]) << 16 | uint32_t(ab[i + 3]) << 24;
    return h;
}

bool ParseHexBytes(const char *psz, uint8_t *pb, int cb)
{
    for (int i = 0; i < cb; ++i) {
        const int nHigh = psz ? NibbleOfHex(psz[2 * i]) : -1;
        const int nLow = nHigh >= 0 ? NibbleOfHex(psz[2 * i + 1]) : -1;
        if (nLow < 0) {
            std::memset(pb, 0, size_t(cb));
            return false;
        }
        pb[i] = uint8_t(nHigh << 4 | nLow);
    }
    return true;
}
