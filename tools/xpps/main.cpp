// xpps: writes pack files from a text description (script code assembled with the bytecode
// assembler's text) and lists pack files.

#include "ne/file/wholefile.h"
#include "tools/xpps/xppstext.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char *kpszUsage =
    "usage: xpps build DESC.txt OUT.xpps\n"
    "       xpps dump PACK.xpps\n"
    "Writes a pack file from a text description (kind, sections with values, fix-ups,\n"
    "object groups, a link section with internal links, class ids and script code), or\n"
    "lists a pack's header, sections, fix-ups, groups and link chunks.\n";

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kpszUsage, stdout);
        return 0;
    }
    std::string bytes, strError;
    if (argc == 4 && !std::strcmp(argv[1], "build")) {
        if (!FReadWholeFile(argv[2], &bytes)) {
            std::fprintf(stderr, "xpps: cannot read \"%s\"\n", argv[2]);
            return 1;
        }
        SXppsPack pack;
        const std::string strFolder = std::filesystem::path(argv[2]).parent_path().string();
        std::string out;
        if (!FXppsParse(bytes, strFolder.empty() ? "." : strFolder, &pack, &strError) ||
            !FXppsWrite(pack, &out, &strError)) {
            std::fprintf(stderr, "xpps: %s: %s\n", argv[2], strError.c_str());
            return 1;
        }
        std::ofstream file(argv[3], std::ios::binary);
        file.write(out.data(), std::streamsize(out.size()));
        if (!file) {
            std::fprintf(stderr, "xpps: cannot write \"%s\"\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && !std::strcmp(argv[1], "dump")) {
        std::string out;
        if (!FReadWholeFile(argv[2], &bytes)) {
            std::fprintf(stderr, "xpps: cannot read \"%s\"\n", argv[2]);
            return 1;
        }
        if (!FXppsDump(bytes, &out, &strError)) {
            std::fprintf(stderr, "xpps: %s: %s\n", argv[2], strError.c_str());
            return 1;
        }
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    std::fputs(kpszUsage, stderr);
    return 1;
}
