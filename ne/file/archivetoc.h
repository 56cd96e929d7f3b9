#pragma once

#include <cstdint>

// The archive file format: a big-endian header, a table of contents of
// fixed-size entries known by the MD5 digest of their path, then a table of
// stored block sizes. Pure functions over bytes; any thread.

constexpr int kcbArchiveHeader = 48;
constexpr int kcbArchiveDigest = 16;
constexpr int kcbArchiveEntryRead = 30; // bytes of an entry the reader decodes

// The parsed header kept with each mounted archive; all zero when invalid.
struct CArchiveToc
{
    uint64_t ibTable;      // offset of the table of contents
    uint64_t ibAfterTable; // first byte after it
    uint32_t compression;  // four characters; 0: every block counts as stored
    uint32_t cbTable;      // the number of bytes to read at ibTable
    uint32_t cbEntry;
    uint32_t cEntry;
    uint32_t cbBlock; // raw bytes per block
    uint16_t verMajor;
    uint8_t grf;          // bit 2: entries sorted by digest
    uint8_t cbBlockValue; // width of a stored block size: 1 to 4 bytes

    // Parses the 48 header bytes; false, and the descriptor cleared, when the
    // header is invalid.
    bool ParseHeader(const uint8_t *pbHeader);
    // Whether the table can be read without leaving it: entries of at least 30
    // bytes inside the table, a block size, every entry's blocks inside the
    // block-size table, offsets that are not negative and sizes below 4 GiB (a
    // registered entry keeps 32 bits). The header check alone does not test it.
    bool FTableFits(const uint8_t *pbTable) const;
    // Whether the table lies inside a file of cbFile bytes; checked before the
    // table is allocated, so a header that claims more than the file holds
    // costs nothing.
    bool FHeaderFitsFile(uint64_t cbFile) const;
    // Whether every entry's bytes but the manifest's lie inside the file.
    bool FEntriesFitFile(const uint8_t *pbTable, uint64_t cbFile) const;
    // Decodes entry iEntry; false, every output zero, for a null table or an
    // index not below the entry count. Outputs may be null.
    bool ParseEntry(const uint8_t *pbTable, uint32_t iEntry, uint32_t *pcBlock, uint64_t *pcbRaw,
                    int64_t *pib, uint8_t *pbDigest) const;
    // The entry whose digest is all zero; -1 when none or no table.
    int ManifestIndex(const uint8_t *pbTable) const;
    // True when an entry other than the manifest has a compressed block.
    bool FHasPackedBlocks(const uint8_t *pbTable) const;
};

// MD5 of the name below the archive root, with "/" put before it unless it
// begins with "/" or "\"; all zero for null.
void ArchiveNameDigest(const char *pszName, uint8_t abDigest[kcbArchiveDigest]);
// Byte-wise unsigned comparison of two digests, as memcmp.
int CompareDigest(const uint8_t *pbA, const uint8_t *pbB);
// XOR of the digest's four little-endian 32-bit words.
uint32_t ArchiveDigestHash(const uint8_t abDigest[kcbArchiveDigest]);
