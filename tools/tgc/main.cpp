// Compiles a text task graph into a task-graph blob.

#include "ne/file/wholefile.h"
#include "tools/tgc/tgc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitFailed = 2;

void PrintUsage(FILE *pf)
{
    std::fprintf(pf, "usage: tgc [--pack KIND] IN OUT\n"
                     "Compiles the text task graph IN (nodes, instances, joins, close kinds, save bits,\n"
                     "elements, facts and dynamic branches; the syntax is described in tools/tgc/tgc.h)\n"
                     "into the task-graph blob OUT that the engine loads and binds.\n"
                     "  --pack KIND  write OUT as a pack file of kind KIND (0..35) instead, the graph its\n"
                     "               task-graph data object, bound when the pack is activated\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    bool fPack = false;
    long kind = 0;
    if (argc == 5 && std::strcmp(argv[1], "--pack") == 0) {
        char *pchEnd = nullptr;
        kind = std::strtol(argv[2], &pchEnd, 10);
        if (*argv[2] == '\0' || *pchEnd != '\0' || kind < 0 || kind > 35) {
            std::fprintf(stderr, "tgc: the pack kind must be a number from 0 to 35\n");
            return kExitUsage;
        }
        fPack = true;
        argv += 2;
    } else if (argc != 3) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const char *pszIn = argv[1];
    const char *pszOut = argv[2];
    std::string text;
    if (!FReadWholeFile(pszIn, &text)) {
        std::fprintf(stderr, "tgc: cannot read %s\n", pszIn);
        return kExitFailed;
    }
    std::string bytes;
    std::string strError;
    bool fOk;
    if (fPack) {
        fOk = TgcCompilePack(text, int16_t(kind), &bytes, &strError);
    } else {
        std::vector<uint8_t> blob;
        fOk = TgcCompile(text, &blob, &strError);
        bytes.assign(blob.begin(), blob.end());
    }
    if (!fOk) {
        std::fprintf(stderr, "tgc: %s: %s\n", pszIn, strError.c_str());
        return kExitFailed;
    }
    std::ofstream out(pszOut, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "tgc: cannot write %s\n", pszOut);
        return kExitFailed;
    }
    return 0;
}
