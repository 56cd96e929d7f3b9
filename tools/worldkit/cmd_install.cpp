// worldkit install: a small installation the game starts from.

#include "tools/worldkit/command.h"
#include "tools/worldkit/installkit.h"

#include <string>

namespace {

constexpr const char *kpszInstallUsage =
    "usage: worldkit install FOLDER\n"
    "Writes FOLDER/cache_pc/tbarc/gapack_worldkit.tbarc: the world catalog\n"
    "\"load_menu_catalog.log\" with the package \"game.sprig\", the title world \"wispen_title\"\n"
    "and the world \"fixture_a\", the package's pack manifest and a pack for every pack the\n"
    "catalog names: spawn sets (the fixture world's with its environment object and a site\n"
    "that spawns the package's set with it) and the fixture world's task graph. The game\n"
    "started in FOLDER finds its worlds there.\n";

int RunInstall(int argc, char **argv)
{
    if (argc != 1 || argv[0][0] == '-')
        return WorldkitFail("install", "expects one folder (see --help)");
    std::string strError;
    if (!worldkit::FWriteInstall(argv[0], &strError))
        return WorldkitFail("install", "%s", strError.c_str());
    return 0;
}

const SWorldkitCommandReg s_regInstall({"install", "write a small installation: catalog, manifest and world packs",
                                        kpszInstallUsage, RunInstall});

} // namespace
