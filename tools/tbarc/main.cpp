// tbarc: creates archive files from a folder (version 1 or 3, sorted or not,
// with a block size and a manifest entry holding the names), lists, verifies
// and extracts them. Archives wrapped in a "DSAR" container are read through it.

#include "ne/file/archivetoc.h"
#include "ne/file/archivewriter.h"
#include "ne/file/dsar.h"
#include "ne/file/famgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kpszUsage =
    "usage: tbarc create OUT.tbarc DIR [--v1] [--unsorted] [--block BYTES]\n"
    "       tbarc list ARCHIVE\n"
    "       tbarc verify ARCHIVE\n"
    "       tbarc extract ARCHIVE DIR\n"
    "Creates an archive of every file below DIR (names in lower case, relative to\n"
    "DIR), lists its files, checks its header, table and manifest, or unpacks it.\n";

// An archive opened for reading, through its container when it has one.
struct SArchiveReader
{
    int fd = -1;
    std::unique_ptr<CDsarIndex> pindex;
    uint64_t cb = 0;
    CArchiveToc toc = {};
    std::vector<uint8_t> table;
    std::vector<std::string> aname;

    ~SArchiveReader()
    {
        if (fd >= 0)
            close(fd);
    }
    bool FRead(uint64_t ib, void *pv, uint64_t cbRead) const
    {
        return DsarRead(fd, pindex.get(), ib, static_cast<uint8_t *>(pv), cbRead) == FASTK_Ok;
    }
};

// Opens and checks the archive; false with a message.
bool FOpenArchive(const char *pszPath, SArchiveReader *preader)
{
    preader->fd = open(pszPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (preader->fd < 0 || fstat(preader->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "tbarc: cannot open '%s'\n", pszPath);
        return false;
    }
    preader->cb = uint64_t(st.st_size);
    CDsarIndex *pindex = nullptr;
    const dsark result = DsarReadIndex(preader->fd, preader->cb, &pindex);
    preader->pindex.reset(pindex);
    if (result == DSARK_Loaded) {
        preader->cb = pindex->m_cbLogical;
    } else if (result != DSARK_Plain) {
        std::fprintf(stderr, "tbarc: '%s' has a bad container index\n", pszPath);
        return false;
    }
    uint8_t abHeader[kcbArchiveHeader];
    CArchiveToc &toc = preader->toc;
    if (!preader->FRead(0, abHeader, sizeof(abHeader)) || !toc.ParseHeader(abHeader) ||
        !toc.FHeaderFitsFile(preader->cb)) {
        std::fprintf(stderr, "tbarc: '%s' has a bad header\n", pszPath);
        return false;
    }
    preader->table.resize(toc.cbTable ? toc.cbTable : 1);
    if (!preader->FRead(toc.ibTable, preader->table.data(), toc.cbTable) || !toc.FTableFits(preader->table.data()) ||
        !toc.FEntriesFitFile(preader->table.data(), preader->cb)) {
        std::fprintf(stderr, "tbarc: '%s' has a bad table of contents\n", pszPath);
        return false;
    }
    const int iManifest = toc.ManifestIndex(preader->table.data());
    uint64_t cbManifest = 0;
    int64_t ibManifest = 0;
    if (iManifest >= 0)
        toc.ParseEntry(preader->table.data(), uint32_t(iManifest), nullptr, &cbManifest, &ibManifest, nullptr);
    std::string manifest(size_t(cbManifest), '\0');
    if (iManifest < 0 || uint64_t(ibManifest) > preader->cb || cbManifest > preader->cb - uint64_t(ibManifest) ||
        !preader->FRead(uint64_t(ibManifest), manifest.data(), cbManifest)) {
        std::fprintf(stderr, "tbarc: '%s' has no readable manifest\n", pszPath);
        return false;
    }
    std::istringstream lines(manifest);
    for (std::string name; std::getline(lines, name);) {
        if (!name.empty())
            preader->aname.push_back(name);
    }
    return true;
}

// The entry of a name; false when the table has none.
bool FFindEntry(const SArchiveReader &reader, const std::string &name, uint64_t *pcb, int64_t *pib)
{
    uint8_t abWant[kcbArchiveDigest];
    ArchiveNameDigest(name.c_str(), abWant);
    for (uint32_t iEntry = 0; iEntry < reader.toc.cEntry; ++iEntry) {
        uint8_t abDigest[kcbArchiveDigest];
        reader.toc.ParseEntry(reader.table.data(), iEntry, nullptr, pcb, pib, abDigest);
        if (CompareDigest(abDigest, abWant) == 0)
            return true;
    }
    return false;
}

int Create(int argc, char **argv)
{
    if (argc < 4)
        return std::fputs(kpszUsage, stderr), 2;
    SArchiveWriteOptions opt;
    for (int iarg = 4; iarg < argc; ++iarg) {
        if (std::strcmp(argv[iarg], "--v1") == 0)
            opt.ver = 1;
        else if (std::strcmp(argv[iarg], "--unsorted") == 0)
            opt.fSorted = false;
        else if (std::strcmp(argv[iarg], "--block") == 0 && iarg + 1 < argc)
            opt.cbBlock = uint32_t(std::strtoul(argv[++iarg], nullptr, 10));
        else
            return std::fputs(kpszUsage, stderr), 2;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<SArchiveSource> asrc;
    for (fs::recursive_directory_iterator it(argv[3], ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        asrc.push_back({fs::relative(it->path(), argv[3]).generic_string(), ss.str()});
    }
    if (ec) {
        std::fprintf(stderr, "tbarc: cannot list '%s'\n", argv[3]);
        return 1;
    }
    std::string bytes;
    if (!FBuildArchive(asrc, opt, &bytes)) {
        std::fprintf(stderr, "tbarc: cannot build the archive (a name or size it cannot hold)\n");
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out ? 0 : 1;
}

int ListOrVerify(const char *pszPath, bool fVerify)
{
    SArchiveReader reader;
    if (!FOpenArchive(pszPath, &reader))
        return 1;
    int cMissing = 0;
    for (const std::string &name : reader.aname) {
        uint64_t cb = 0;
        int64_t ib = 0;
        if (!FFindEntry(reader, name, &cb, &ib)) {
            std::fprintf(stderr, "tbarc: '%s' is in the manifest but not in the table\n", name.c_str());
            ++cMissing;
        } else if (!fVerify) {
            std::printf("%12llu  %s\n", static_cast<unsigned long long>(cb), name.c_str());
        }
    }
    if (fVerify && cMissing == 0)
        std::printf("%s: version %u, %u entries, %zu named files: OK\n", pszPath, unsigned(reader.toc.verMajor),
                    reader.toc.cEntry, reader.aname.size());
    return cMissing == 0 ? 0 : 1;
}

int Extract(const char *pszPath, const char *pszDir)
{
    SArchiveReader reader;
    if (!FOpenArchive(pszPath, &reader))
        return 1;
    for (const std::string &name : reader.aname) {
        // Names come from the archive: only plain relative ones are written.
        std::string normal;
        uint64_t cb = 0;
        int64_t ib = 0;
        if (!FNormalContentName(name, &normal) || !FFindEntry(reader, normal, &cb, &ib)) {
            std::fprintf(stderr, "tbarc: refusing the name '%s'\n", name.c_str());
            return 1;
        }
        std::string data(size_t(cb), '\0');
        if (!reader.FRead(uint64_t(ib), data.data(), cb)) {
            std::fprintf(stderr, "tbarc: cannot read '%s'\n", name.c_str());
            return 1;
        }
        for (char &ch : normal) {
            if (ch == '\\')
                ch = '/';
        }
        const std::filesystem::path path = std::filesystem::path(pszDir) / normal;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(data.data(), std::streamsize(data.size()));
        if (!out) {
            std::fprintf(stderr, "tbarc: cannot write '%s'\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kpszUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string cmd = argv[1];
    if (cmd == "create")
        return Create(argc, argv);
    if ((cmd == "list" || cmd == "verify") && argc == 3)
        return ListOrVerify(argv[2], cmd == "verify");
    if (cmd == "extract" && argc == 4)
        return Extract(argv[2], argv[3]);
    std::fputs(kpszUsage, stderr);
    return 2;
}
