// Compiles a text task graph into a task-graph blob.

#include "tools/tgc/tgc.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitFailed = 2;

void PrintUsage(FILE *pf)
{
    std::fprintf(pf, "usage: tgc IN OUT\n"
                     "Compiles the text task graph IN (nodes, instances, joins, close kinds, save bits,\n"
                     "elements and facts; the syntax is described in tools/tgc/tgc.h) into the task-graph\n"
                     "blob OUT that the engine loads and binds.\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc != 3) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tgc: cannot read %s\n", argv[1]);
        return kExitFailed;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> blob;
    std::string strError;
    if (!TgcCompile(text.str(), &blob, &strError)) {
        std::fprintf(stderr, "tgc: %s: %s\n", argv[1], strError.c_str());
        return kExitFailed;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char *>(blob.data()), std::streamsize(blob.size()));
    if (!out) {
        std::fprintf(stderr, "tgc: cannot write %s\n", argv[2]);
        return kExitFailed;
    }
    return 0;
}
