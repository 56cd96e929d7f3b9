// dsar: wraps a file into a "DSAR" container of stored, zlib or LZ4 chunks,
// unwraps one again, or verifies one by decoding every chunk.

#include "ne/file/dsar.h"
#include "ne/file/famgr.h"
#include "ne/file/wholefile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kcbChunkDefault = 65536;

constexpr const char *kpszUsage =
    "usage: dsar wrap IN OUT [--format stored|zlib|lz4|gdeflate] [--chunk BYTES]\n"
    "       dsar unwrap IN OUT\n"
    "       dsar verify IN\n"
    "Wraps a file into a container of chunks (default LZ4, 65536 bytes), unwraps a\n"
    "container to its logical bytes, or checks its index and decodes every chunk.\n";

bool FWriteWhole(const char *pszPath, const std::string &bytes)
{
    std::ofstream out(pszPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// The logical bytes of a container (or the plain file); false with a message.
bool FUnwrap(const char *pszPath, std::string *pbytes)
{
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "dsar: cannot open '%s'\n", pszPath);
        if (fd >= 0)
            close(fd);
        return false;
    }
    CDsarIndex *pindexRaw = nullptr;
    const dsark result = DsarReadIndex(fd, uint64_t(st.st_size), &pindexRaw);
    std::unique_ptr<CDsarIndex> pindex(pindexRaw);
    bool fOk = false;
    if (result == DSARK_Plain) {
        std::fprintf(stderr, "dsar: '%s' is no container\n", pszPath);
    } else if (result != DSARK_Loaded) {
        std::fprintf(stderr, "dsar: '%s' has a bad index (%d)\n", pszPath, int(result));
    } else {
        pbytes->assign(size_t(pindex->m_cbLogical), '\0');
        const int32_t status =
            DsarRead(fd, pindex.get(), 0, reinterpret_cast<uint8_t *>(pbytes->data()), pindex->m_cbLogical);
        fOk = status == FASTK_Ok;
        if (!fOk)
            std::fprintf(stderr, "dsar: '%s' does not decode (status %d)\n", pszPath, status);
    }
    close(fd);
    return fOk;
}

int Wrap(int argc, char **argv)
{
    if (argc < 4)
        return std::fputs(kpszUsage, stderr), 2;
    uint8_t format = kfmtDsarLz4;
    uint32_t cbChunk = kcbChunkDefault;
    for (int iarg = 4; iarg + 1 < argc; iarg += 2) {
        if (std::strcmp(argv[iarg], "--format") == 0) {
            const std::string name = argv[iarg + 1];
            format = name == "stored" ? kfmtDsarStored
                     : name == "zlib" ? kfmtDsarZlib
                     : name == "gdeflate" ? kfmtDsarGDeflate
                                          : kfmtDsarLz4;
            if (name != "stored" && name != "zlib" && name != "gdeflate" && name != "lz4")
                return std::fputs(kpszUsage, stderr), 2;
        } else if (std::strcmp(argv[iarg], "--chunk") == 0) {
            cbChunk = uint32_t(std::strtoul(argv[iarg + 1], nullptr, 10));
        } else {
            return std::fputs(kpszUsage, stderr), 2;
        }
    }
    std::string data;
    if (!FReadWholeFile(argv[2], &data)) {
        std::fprintf(stderr, "dsar: cannot read '%s'\n", argv[2]);
        return 1;
    }
    std::string out;
    if (!FDsarWrap(data, format, cbChunk, &out)) {
        std::fprintf(stderr, "dsar: cannot wrap with that format and chunk size%s\n",
                     format == kfmtDsarGDeflate ? " (no GDeflate encoder)" : "");
        return 1;
    }
    return FWriteWhole(argv[3], out) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kpszUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string cmd = argv[1];
    if (cmd == "wrap")
        return Wrap(argc, argv);
    std::string bytes;
    if (cmd == "unwrap" && argc == 4)
        return FUnwrap(argv[2], &bytes) && FWriteWhole(argv[3], bytes) ? 0 : 1;
    if (cmd == "verify" && argc == 3) {
        if (!FUnwrap(argv[2], &bytes))
            return 1;
        std::printf("%s: %zu logical bytes, every chunk decodes\n", argv[2], bytes.size());
        return 0;
    }
    std::fputs(kpszUsage, stderr);
    return 2;
}
