// Prints a crash dump written by the game: its header, the fault, the registers, the modules,
// the log tail and the crash-data entries, as "key = value" lines.

#include "extern/qvapp/Src/qvdumpreader.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kExitIncomplete = 2;
constexpr int kExitUnreadable = 1;

void PrintUsage(FILE *pf)
{
    std::fprintf(pf, "usage: qvdump DUMP.mdmp\n"
                     "Prints a crash dump of the game and the crash-data entries it carries, as\n"
                     "\"key = value\" lines. Exits 2 when the dump is incomplete (cut short while it\n"
                     "was written), 1 when it cannot be read.\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc != 2) {
        PrintUsage(stderr);
        return kExitUnreadable;
    }
    qv::SQvDumpFile dump;
    if (!qv::FReadDumpFile(argv[1], &dump) || !dump.fReadable) {
        std::fprintf(stderr, "qvdump: \"%s\" is not a readable dump\n", argv[1]);
        return kExitUnreadable;
    }
    std::string text;
    const bool fComplete = qv::FDumpText(dump, &text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!fComplete) {
        std::fprintf(stderr, "qvdump: the dump \"%s\" is incomplete: it was cut short while it was written\n",
                     argv[1]);
        return kExitIncomplete;
    }
    return 0;
}
