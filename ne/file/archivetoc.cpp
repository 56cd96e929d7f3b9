#include "ne/file/archivetoc.h"

#include "ne/core/md5.h"

#include <cstring>

namespace {

constexpr uint8_t kabArchiveMagic[4] = {'T', 'B', 'A', 'R'};
constexpr uint32_t kcbHeaderV1 = 32;
constexpr uint8_t kgrfSortedByDigest = 0x4;
constexpr uint32_t kgrfArchiveLimit = 16;
constexpr uint64_t kcbEntryMax = 0xffffffffull; // a registered entry keeps 32 bits

constexpr int kibEntryFirstBlock = 16;
constexpr int kibEntrySize = 20;
constexpr int kibEntryOffset = 25;

uint64_t BigEndian(const uint8_t *pb, int cb)
{
    uint64_t u = 0;
    for (int ib = 0; ib < cb; ++ib)
        u = (u << 8) | pb[ib];
    return u;
}

int BlockValueWidth(uint32_t cbBlock)
{
    if (cbBlock <= 256)
        return 1;
    if (cbBlock <= 65536)
        return 2;
    if (cbBlock <= 16777216)
        return 3;
    return 4;
}

bool FDigestZero(const uint8_t *pb)
{
    for (int ib = 0; ib < kcbArchiveDigest; ++ib) {
        if (pb[ib])
            return false;
    }
    return true;
}

// Whether cb bytes at ib lie inside a file of cbFile bytes.
bool FRangeInFile(uint64_t ib, uint64_t cb, uint64_t cbFile)
{
    return ib <= cbFile && cb <= cbFile - ib;
}

} // namespace

bool CArchiveToc::FHeaderFitsFile(uint64_t cbFile) const
{
    return FRangeInFile(ibTable, cbTable, cbFile) && ibAfterTable <= cbFile;
}

bool CArchiveToc::FEntriesFitFile(const uint8_t *pbTable, uint64_t cbFile) const
{
    const int iManifest = ManifestIndex(pbTable);
    for (uint32_t iEntry = 0; iEntry < cEntry; ++iEntry) {
        uint64_t cbRaw = 0;
        int64_t ib = 0;
        ParseEntry(pbTable, iEntry, nullptr, &cbRaw, &ib, nullptr);
        if (int(iEntry) != iManifest && !FRangeInFile(uint64_t(ib), cbRaw, cbFile))
            return false;
    }
    return true;
}

bool CArchiveToc::ParseHeader(const uint8_t *pbHeader)
{
    *this = CArchiveToc{};
    if (!pbHeader || std::memcmp(pbHeader, kabArchiveMagic, sizeof(kabArchiveMagic)) != 0)
        return false;
    const uint16_t ver = uint16_t(BigEndian(pbHeader + 4, 2));
    const uint32_t cbTableField = uint32_t(BigEndian(pbHeader + 12, 4));
    const uint32_t grfField = uint32_t(BigEndian(pbHeader + 28, 4));
    if (ver == 1) {
        if (cbTableField <= kcbHeaderV1)
            return false;
        ibTable = kcbHeaderV1;
        cbTable = cbTableField - kcbHeaderV1;
        ibAfterTable = cbTableField;
    } else if (ver == 3) {
        cbTable = cbTableField;
        ibTable = BigEndian(pbHeader + 32, 8);
        ibAfterTable = BigEndian(pbHeader + 40, 8);
    } else {
        return false;
    }
    if (grfField >= kgrfArchiveLimit) {
        *this = CArchiveToc{};
        return false;
    }
    compression = uint32_t(BigEndian(pbHeader + 8, 4));
    cbEntry = uint32_t(BigEndian(pbHeader + 16, 4));
    cEntry = uint32_t(BigEndian(pbHeader + 20, 4));
    cbBlock = uint32_t(BigEndian(pbHeader + 24, 4));
    verMajor = ver;
    grf = uint8_t(grfField);
    cbBlockValue = uint8_t(BlockValueWidth(cbBlock));
    return true;
}

bool CArchiveToc::FTableFits(const uint8_t *pbTable) const
{
    if (!pbTable || cbBlock == 0 || cbEntry < kcbArchiveEntryRead)
        return false;
    const uint64_t cbEntries = uint64_t(cEntry) * cbEntry;
    if (cbEntries > cbTable)
        return false;
    const uint64_t cBlockValue = (cbTable - cbEntries) / cbBlockValue;
    const int iManifest = ManifestIndex(pbTable);
    for (uint32_t iEntry = 0; iEntry < cEntry; ++iEntry) {
        uint32_t cBlock = 0;
        uint64_t cbRaw = 0;
        int64_t ib = 0;
        ParseEntry(pbTable, iEntry, &cBlock, &cbRaw, &ib, nullptr);
        if (int(iEntry) == iManifest)
            continue;
        if (ib < 0 || cbRaw > kcbEntryMax)
            return false;
        const int32_t iBlock =
            int32_t(BigEndian(pbTable + uint64_t(iEntry) * cbEntry + kibEntryFirstBlock, 4));
        if (compression != 0 && iBlock >= 0 && uint64_t(iBlock) + cBlock > cBlockValue)
            return false;
    }
    return true;
}

bool CArchiveToc::ParseEntry(const uint8_t *pbTable, uint32_t iEntry, uint32_t *pcBlock, uint64_t *pcbRaw,
                             int64_t *pib, uint8_t *pbDigest) const
{
    uint32_t cBlock = 0;
    uint64_t cbRaw = 0;
    int64_t ib = 0;
    const bool fOk = pbTable && iEntry < cEntry;
    if (fOk) {
        const uint8_t *pbEntry = pbTable + uint64_t(iEntry) * cbEntry;
        cbRaw = BigEndian(pbEntry + kibEntrySize, 5);
        // A 40-bit offset whose top bit is a sign bit.
        const uint64_t ibField = BigEndian(pbEntry + kibEntryOffset, 5);
        ib = int64_t(ibField << 24) >> 24;
        cBlock = cbBlock ? uint32_t((cbRaw + cbBlock - 1) / cbBlock) : 0;
        if (pbDigest)
            std::memcpy(pbDigest, pbEntry, kcbArchiveDigest);
    } else if (pbDigest) {
        std::memset(pbDigest, 0, kcbArchiveDigest);
    }
    if (pcBlock)
        *pcBlock = cBlock;
    if (pcbRaw)
        *pcbRaw = cbRaw;
    if (pib)
        *pib = ib;
    return fOk;
}

int CArchiveToc::ManifestIndex(const uint8_t *pbTable) const
{
    if (!pbTable)
        return -1;
    if (grf & kgrfSortedByDigest) {
        static constexpr uint8_t s_abZero[kcbArchiveDigest] = {};
        int64_t lo = 0;
        int64_t hi = int64_t(cEntry) - 1;
        while (lo <= hi) {
            const int64_t mid = (lo + hi) / 2;
            const int cmp = CompareDigest(pbTable + uint64_t(mid) * cbEntry, s_abZero);
            if (cmp == 0)
                return int(mid);
            if (cmp < 0)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        return -1;
    }
    for (uint32_t iEntry = 0; iEntry < cEntry; ++iEntry) {
        if (FDigestZero(pbTable + uint64_t(iEntry) * cbEntry))
            return int(iEntry);
    }
    return -1;
}

bool CArchiveToc::FHasPackedBlocks(const uint8_t *pbTable) const
{
    if (!pbTable || cEntry < 1 || compression == 0)
        return false;
    const int iManifest = ManifestIndex(pbTable);
    const uint8_t *pbValues = pbTable + uint64_t(cEntry) * cbEntry;
    for (uint32_t iEntry = 0; iEntry < cEntry; ++iEntry) {
        if (int(iEntry) == iManifest)
            continue;
        const uint8_t *pbEntry = pbTable + uint64_t(iEntry) * cbEntry;
        const int32_t iBlockFirst = int32_t(BigEndian(pbEntry + kibEntryFirstBlock, 4));
        if (iBlockFirst < 0)
            continue;
        uint32_t cBlock = 0;
        uint64_t cbRaw = 0;
        ParseEntry(pbTable, iEntry, &cBlock, &cbRaw, nullptr, nullptr);
        for (uint32_t iBlock = 0; iBlock < cBlock; ++iBlock) {
            const uint64_t cbStored =
                BigEndian(pbValues + (uint64_t(iBlockFirst) + iBlock) * cbBlockValue, cbBlockValue);
            if (cbStored == 0)
                continue;
            const bool fLast = iBlock + 1 == cBlock;
            const uint64_t cbRest = cbRaw % cbBlock;
            const uint64_t cbLast = cbRest ? cbRest : cbBlock;
            if (!(fLast && cbStored == cbLast))
                return true;
        }
    }
    return false;
}

void ArchiveNameDigest(const char *pszName, uint8_t abDigest[kcbArchiveDigest])
{
    if (!pszName) {
        std::memset(abDigest, 0, kcbArchiveDigest);
        return;
    }
    SMd5Context ctx;
    Md5Init(&ctx);
    if (pszName[0] != '/' && pszName[0] != '\\')
        Md5Update(&ctx, reinterpret_cast<const uint8_t *>("/"), 1);
    Md5Update(&ctx, reinterpret_cast<const uint8_t *>(pszName), uint32_t(std::strlen(pszName)));
    Md5Final(&ctx, abDigest);
}

int CompareDigest(const uint8_t *pbA, const uint8_t *pbB)
{
    return std::memcmp(pbA, pbB, kcbArchiveDigest);
}

uint32_t ArchiveDigestHash(const uint8_t abDigest[kcbArchiveDigest])
{
    uint32_t hash = 0;
    for (int iWord = 0; iWord < kcbArchiveDigest / 4; ++iWord) {
        const uint8_t *pb = abDigest + iWord * 4;
        hash ^= uint32_t(pb[0]) | uint32_t(pb[1]) << 8 | uint32_t(pb[2]) << 16 | uint32_t(pb[3]) << 24;
    }
    return hash;
}
