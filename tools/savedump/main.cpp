// Prints a save file of the game: its version, the feature ids it lists, then every field of its
// body in file order as "name = value" lines. Exits with the reader's result.

#include "ne/profile/profiledata.h"
#include "ne/profile/savefile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kExitCorrupt = 1;

void PrintUsage(FILE *pf)
{
    std::fprintf(pf, "usage: savedump FILE.sav\n"
                     "Prints a save file: its version, the save feature ids it lists and every field of\n"
                     "its body, as \"name = value\" lines in file order. Exits 0 when the file reads,\n"
                     "1 when it is damaged or cannot be opened, 2 when it is too old and 3 when it is\n"
                     "too new for this build.\n");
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
        return kExitCorrupt;
    }
    FILE *pf = std::fopen(argv[1], "rb");
    if (!pf) {
        std::fprintf(stderr, "savedump: cannot open \"%s\"\n", argv[1]);
        return kExitCorrupt;
    }
    // At most the save buffer is read, as the game does; the rest is not part of any file.
    std::vector<uint8_t> ab(static_cast<size_t>(kcbSaveBuffer));
    const size_t cb = std::fread(ab.data(), 1, ab.size(), pf);
    std::fclose(pf);

    uint32_t version = 0;
    int32_t ibBody = 0;
    int32_t cbBody = 0;
    if (!FCheckSaveHeader(ab.data(), int32_t(cb), &version, &ibBody, &cbBody)) {
        std::fprintf(stderr, "savedump: \"%s\" has a damaged header\n", argv[1]);
        return kExitCorrupt;
    }
    std::printf("version = %u\nlength = %d\n", version, ibBody + cbBody);
    const grfsavefeature grf = SaveFileFeatures(ab.data(), int32_t(cb));
    for (int i = 0; i < kcSaveFeature; ++i) {
        if ((grf >> i) & 1)
            std::printf("feature F%d = 0x%016llx\n", i, static_cast<unsigned long long>(s_aidSaveFeature[i]));
    }
    auto pdata = std::make_unique<SProfileData>();
    const int32_t result = ReadSaveFile(ab.data(), int32_t(cb), pdata.get(), stdout);
    std::printf("result = %d\n", result);
    return result;
}
