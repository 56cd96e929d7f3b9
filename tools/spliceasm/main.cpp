// Assembles script bytecode from text, checks it as code read from data is checked before it
// runs, and prints a listing (or writes the image).

#include "ne/script/spliceverify.h"
#include "tools/spliceasm/spliceasm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void PrintUsage(FILE *pf)
{
    std::fprintf(pf, "usage: spliceasm [--frame N] [--locals N] [-o IMAGE] SOURCE\n"
                     "Assembles script bytecode from SOURCE (labels, instruction words and inline\n"
                     "items; see tools/spliceasm/spliceasm.h), checks it with the bytecode verifier\n"
                     "(stack distances inside a frame of N bytes, default 256; local offsets inside\n"
                     "N bytes of storage, default 256) and prints a listing, or writes the image's\n"
                     "bytes to IMAGE. Host thunk names are written as 0. Exits 1 on any error.\n");
}

} // namespace

int main(int argc, char **argv)
{
    SSpliceVerifyLimits limits;
    limits.cbFrame = 256;
    limits.cbLocals = 256;
    const char *pszOut = nullptr;
    const char *pszIn = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            PrintUsage(stdout);
            return 0;
        }
        if ((!std::strcmp(argv[i], "--frame") || !std::strcmp(argv[i], "--locals")) && i + 1 < argc) {
            (argv[i][2] == 'f' ? limits.cbFrame : limits.cbLocals) =
                uint32_t(std::strtoul(argv[i + 1], nullptr, 0));
            ++i;
        } else if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
            pszOut = argv[++i];
        } else if (!pszIn && argv[i][0] != '-') {
            pszIn = argv[i];
        } else {
            PrintUsage(stderr);
            return 1;
        }
    }
    if (!pszIn) {
        PrintUsage(stderr);
        return 1;
    }
    std::ifstream in(pszIn);
    if (!in) {
        std::fprintf(stderr, "spliceasm: cannot read \"%s\"\n", pszIn);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    CSpliceAsmImage image;
    std::string strError;
    if (!FSpliceAssemble(ss.str(), nullptr, 0, &image, &strError, true)) {
        std::fprintf(stderr, "spliceasm: %s: %s\n", pszIn, strError.c_str());
        return 1;
    }
    size_t ibFault = 0;
    if (!FSpliceCodeAccept(image.PbCode(), image.Cb(), limits, pszIn, &ibFault, &strError)) {
        std::fprintf(stderr, "spliceasm: %s: offset %zu: %s\n", pszIn, ibFault, strError.c_str());
        return 1;
    }
    if (pszOut) {
        std::ofstream out(pszOut, std::ios::binary);
        out.write(reinterpret_cast<const char *>(image.PbCode()), std::streamsize(image.Cb()));
        if (!out) {
            std::fprintf(stderr, "spliceasm: cannot write \"%s\"\n", pszOut);
            return 1;
        }
        return 0;
    }
    const auto &aryib = image.AryInsn();
    for (size_t i = 0; i < aryib.size(); ++i) {
        const size_t ibEnd = i + 1 < aryib.size() ? aryib[i + 1] : image.Cb();
        std::printf("%06x  %-14s", aryib[i], SpliceAsmMnemonic(image.PbCode()[aryib[i]]).c_str());
        for (size_t ib = aryib[i]; ib < ibEnd; ++ib)
            std::printf(" %02x", image.PbCode()[ib]);
        std::printf("\n");
    }
    return 0;
}
