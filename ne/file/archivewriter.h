#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes archive files: a header of version 1 or 3, the table of contents of
// 32-byte entries, then every file's raw bytes. Names are stored as digests of
// their normal form (lower case, "\" between folders); the manifest entry
// holds the names, one a line, so that the archive can be listed and unpacked.

struct SArchiveSource
{
    std::string name; // path below the archive root
    std::string data;
};

struct SArchiveWriteOptions
{
    uint16_t ver = 3;        // 1 or 3
    bool fSorted = true;     // entries sorted by digest, flag bit 2 set
    uint32_t cbBlock = 65536;
};

// The archive's bytes; false for a version other than 1 or 3, a name that is
// empty, has "..", a leading separator or a drive, or a file of 4 GiB or more.
bool FBuildArchive(const std::vector<SArchiveSource> &asrc, const SArchiveWriteOptions &opt, std::string *pbytes);

// A content name in its normal form, or false when it is unsafe to use as a
// path: empty, absolute (leading separator or drive) or holding "..".
bool FNormalContentName(const std::string &name, std::string *pnormal);
