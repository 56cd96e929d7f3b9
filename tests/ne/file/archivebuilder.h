#pragma once

#include "ne/file/archivetoc.h"

#include <cstdint>
#include <string>
#include <vector>

// Builds archive files for the tests: a version 3 header at 0, the table of
// contents right after it, then the files' bytes.
namespace qmtest {

struct SArchiveFile
{
    std::string name; // path below the archive root; empty for the manifest
    std::string data;
    int32_t iBlock = -1; // first block of the block-size table, -1 none
};

struct SArchiveLayout
{
    std::vector<SArchiveFile> afile;
    std::vector<uint32_t> acbBlockStored; // the block-size table
    uint32_t compression = 0;
    uint32_t cbBlock = 65536;
    uint32_t cbEntry = 32;
    uint32_t grf = 0;
};

inline void PutBigEndian(std::string *pbytes, size_t ib, uint64_t u, int cb)
{
    for (int i = cb - 1; i >= 0; --i, u >>= 8)
        (*pbytes)[ib + size_t(i)] = char(u & 0xff);
}

inline int BlockValueWidthOf(uint32_t cbBlock)
{
    return cbBlock <= 256 ? 1 : cbBlock <= 65536 ? 2 : cbBlock <= 16777216 ? 3 : 4;
}

// The 48-byte header alone.
inline std::string ArchiveHeader(uint16_t ver, uint32_t cbTable, uint32_t grf, uint64_t ibTable = 48,
                                 uint32_t cEntry = 0, uint32_t cbEntry = 32, uint32_t cbBlock = 65536,
                                 uint32_t compression = 0)
{
    std::string bytes(kcbArchiveHeader, '\0');
    bytes.replace(0, 4, "TBAR");
    PutBigEndian(&bytes, 4, ver, 2);
    PutBigEndian(&bytes, 8, compression, 4);
    PutBigEndian(&bytes, 12, cbTable, 4);
    PutBigEndian(&bytes, 16, cbEntry, 4);
    PutBigEndian(&bytes, 20, cEntry, 4);
    PutBigEndian(&bytes, 24, cbBlock, 4);
    PutBigEndian(&bytes, 28, grf, 4);
    PutBigEndian(&bytes, 32, ibTable, 8);
    PutBigEndian(&bytes, 40, ibTable + cbTable, 8);
    return bytes;
}

inline std::string BuildArchive(const SArchiveLayout &layout)
{
    const uint32_t cEntry = uint32_t(layout.afile.size());
    const int cbValue = BlockValueWidthOf(layout.cbBlock);
    const uint32_t cbTable =
        cEntry * layout.cbEntry + uint32_t(layout.acbBlockStored.size()) * uint32_t(cbValue);
    std::string bytes = ArchiveHeader(3, cbTable, layout.grf, kcbArchiveHeader, cEntry, layout.cbEntry,
                                      layout.cbBlock, layout.compression);
    std::string table(cbTable, '\0');
    uint64_t ibData = kcbArchiveHeader + cbTable;
    std::string data;
    for (uint32_t iEntry = 0; iEntry < cEntry; ++iEntry) {
        const SArchiveFile &file = layout.afile[iEntry];
        const size_t ib = size_t(iEntry) * layout.cbEntry;
        uint8_t abDigest[kcbArchiveDigest] = {};
        if (!file.name.empty())
            ArchiveNameDigest(file.name.c_str(), abDigest);
        table.replace(ib, kcbArchiveDigest, reinterpret_cast<const char *>(abDigest), kcbArchiveDigest);
        PutBigEndian(&table, ib + 16, uint32_t(file.iBlock), 4);
        PutBigEndian(&table, ib + 20, file.data.size(), 5);
        PutBigEndian(&table, ib + 25, ibData + data.size(), 5);
        data += file.data;
    }
    for (size_t iBlock = 0; iBlock < layout.acbBlockStored.size(); ++iBlock)
        PutBigEndian(&table, size_t(cEntry) * layout.cbEntry + iBlock * size_t(cbValue),
                     layout.acbBlockStored[iBlock], cbValue);
    return bytes + table + data;
}

} // namespace qmtest
