#include "ne/file/archivewriter.h"

#include "ne/file/archivetoc.h"
#include "ne/file/fapath.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kcbHeaderV1 = 32;
constexpr uint32_t kcbEntryWritten = 32;
constexpr uint32_t kgrfSorted = 0x4;
constexpr uint32_t kiBlockNone = 0xffffffff;
constexpr uint64_t kcbFileLimit = 0xffffffffull;
constexpr uint64_t kcbFieldLimit = 0xffffffffffull; // five bytes

void PutBigEndian(std::string *pbytes, size_t ib, uint64_t u, int cb)
{
    for (int i = cb - 1; i >= 0; --i, u >>= 8)
        (*pbytes)[ib + size_t(i)] = char(u & 0xff);
}

struct SEntry
{
    uint8_t abDigest[kcbArchiveDigest];
    const std::string *pdata;
};

} // namespace

bool FNormalContentName(const std::string &name, std::string *pnormal)
{
    if (name.empty() || name.size() >= size_t(kcchFaPath) || name[0] == '/' || name[0] == '\\' ||
        (name.size() >= 2 && name[1] == ':'))
        return false;
    std::string normal = name;
    for (char &ch : normal) {
        if (ch == '/')
            ch = '\\';
        else if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    }
    size_t ib = 0;
    while (ib <= normal.size()) {
        const size_t ibEnd = std::min(normal.find('\\', ib), normal.size());
        if (normal.compare(ib, ibEnd - ib, "..") == 0 || ibEnd == ib)
            return false;
        ib = ibEnd + 1;
    }
    *pnormal = normal;
    return true;
}

bool FBuildArchive(const std::vector<SArchiveSource> &asrc, const SArchiveWriteOptions &opt, std::string *pbytes)
{
    if (opt.ver != 1 && opt.ver != 3)
        return false;
    std::string manifest;
    std::vector<SEntry> aentry;
    for (const SArchiveSource &src : asrc) {
        std::string normal;
        if (!FNormalContentName(src.name, &normal) || src.data.size() >= kcbFileLimit)
            return false;
        SEntry entry;
        ArchiveNameDigest(normal.c_str(), entry.abDigest);
        entry.pdata = &src.data;
        aentry.push_back(entry);
        manifest += normal + "\n";
    }
    SEntry entryManifest = {};
    entryManifest.pdata = &manifest;
    aentry.push_back(entryManifest);
    if (opt.fSorted) {
        std::stable_sort(aentry.begin(), aentry.end(), [](const SEntry &a, const SEntry &b) {
            return CompareDigest(a.abDigest, b.abDigest) < 0;
        });
    }
    const uint64_t cbTable = uint64_t(aentry.size()) * kcbEntryWritten;
    const uint64_t ibTable = opt.ver == 1 ? kcbHeaderV1 : kcbArchiveHeader;
    const uint64_t ibData = std::max<uint64_t>(ibTable + cbTable, kcbArchiveHeader);
    if (ibTable + cbTable > kcbFileLimit)
        return false;
    std::string &bytes = *pbytes;
    bytes.assign(size_t(ibData), '\0');
    bytes.replace(0, 4, "TBAR");
    PutBigEndian(&bytes, 4, opt.ver, 2);
    PutBigEndian(&bytes, 12, opt.ver == 1 ? ibTable + cbTable : cbTable, 4);
    PutBigEndian(&bytes, 16, kcbEntryWritten, 4);
    PutBigEndian(&bytes, 20, aentry.size(), 4);
    PutBigEndian(&bytes, 24, opt.cbBlock, 4);
    PutBigEndian(&bytes, 28, opt.fSorted ? kgrfSorted : 0, 4);
    if (opt.ver == 3) {
        PutBigEndian(&bytes, 32, ibTable, 8);
        PutBigEndian(&bytes, 40, ibTable + cbTable, 8);
    }
    uint64_t ib = ibData;
    for (size_t iEntry = 0; iEntry < aentry.size(); ++iEntry) {
        const size_t ibEntry = size_t(ibTable) + iEntry * kcbEntryWritten;
        const SEntry &entry = aentry[iEntry];
        if (ib > kcbFieldLimit)
            return false;
        std::memcpy(&bytes[ibEntry], entry.abDigest, kcbArchiveDigest);
        PutBigEndian(&bytes, ibEntry + 16, kiBlockNone, 4);
        PutBigEndian(&bytes, ibEntry + 20, entry.pdata->size(), 5);
        PutBigEndian(&bytes, ibEntry + 25, ib, 5);
        bytes += *entry.pdata;
        ib += entry.pdata->size();
    }
    return true;
}
