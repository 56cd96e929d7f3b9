// packman: writes a pack manifest (".packman") naming packs with their ordinals, and lists
// one through the engine's reader.

#include "ne/core/hashname.h"
#include "ne/file/packset.h"
#include "ne/file/wholefile.h"
#include "tools/xpps/xppswriter.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char *kpszUsage =
    "usage: packman build OUT.packman NAME...\n"
    "       packman dump FILE.packman\n"
    "Writes a manifest of the named packs (ordinals 1, 2, ... in the order given),\n"
    "or lists a manifest's content id, counts, hashes and ordinals.\n";

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kpszUsage, stdout);
        return 0;
    }
    if (argc >= 3 && !std::strcmp(argv[1], "build")) {
        std::vector<uint64_t> ahash;
        for (int i = 3; i < argc; ++i)
            ahash.push_back(uint64_t(HashName(argv[i])));
        const uint8_t abContentId[16] = {};
        const std::string bytes = XppsManifest(ahash, abContentId, 0);
        std::ofstream out(argv[2], std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "packman: cannot write \"%s\"\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && !std::strcmp(argv[1], "dump")) {
        std::string bytes;
        if (!FReadWholeFile(argv[2], &bytes)) {
            std::fprintf(stderr, "packman: cannot read \"%s\"\n", argv[2]);
            return 1;
        }
        CPackManifest *pmanifest = PPackManifestParse(bytes.data(), bytes.size());
        if (!pmanifest)
            return 1;
        std::printf("content id ");
        for (uint8_t b : pmanifest->m_abContentId)
            std::printf("%02x", b);
        std::printf("\npacks %d  second count %d\n", pmanifest->m_aryhashSorted.C(), pmanifest->m_cSecond);
        for (int i = 0; i < pmanifest->m_aryhashSorted.C(); ++i)
            std::printf("%016" PRIx64 "  ordinal %u\n", pmanifest->m_aryhashSorted[i],
                        pmanifest->m_arywOrdinal[i]);
        delete pmanifest;
        return 0;
    }
    std::fputs(kpszUsage, stderr);
    return 1;
}
