// sampleworld: writes the sample world's archive of packs into a folder.

#include "tools/sampleworld/sampleworld.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    constexpr const char *kpszUsage =
        "usage: sampleworld FOLDER\n"
        "Writes gapack_world.tbarc (an LZ4 container holding world.packman and five\n"
        "packs of kinds 18, 2, 3, 9 and 12 with objects, a spawn set and linked code)\n"
        "into FOLDER, ready to be installed as the game's archive folder.\n";
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kpszUsage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(kpszUsage, stderr);
        return 1;
    }
    std::string strError;
    if (!sampleworld::FWriteSampleWorld(argv[1], &strError)) {
        std::fprintf(stderr, "sampleworld: %s\n", strError.c_str());
        return 1;
    }
    return 0;
}
