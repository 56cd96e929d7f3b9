// worldkit: writes and lists the world's pack data (spawn sets and what they place).

#include "tools/worldkit/command.h"

#include <cstdio>
#include <cstring>

namespace {

bool FHelp(const char *psz)
{
    return !std::strcmp(psz, "--help") || !std::strcmp(psz, "-h");
}

void PrintCommands(FILE *pfile)
{
    std::fputs("usage: worldkit COMMAND [ARGS...]\n"
               "       worldkit COMMAND --help\n"
               "Writes and lists the world's pack data. Commands:\n",
               pfile);
    for (int i = 0; const SWorldkitCommand *pcmd = PWorldkitCommand(i); ++i)
        std::fprintf(pfile, "  %-12s %s\n", pcmd->pszName, pcmd->pszSummary);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && FHelp(argv[1])) {
        PrintCommands(stdout);
        return 0;
    }
    if (argc < 2) {
        PrintCommands(stderr);
        return 1;
    }
    const SWorldkitCommand *pcmd = PWorldkitCommandFind(argv[1]);
    if (!pcmd) {
        std::fprintf(stderr, "worldkit: unknown command \"%s\"\n", argv[1]);
        PrintCommands(stderr);
        return 1;
    }
    if (argc == 3 && FHelp(argv[2])) {
        std::fputs(pcmd->pszUsage, stdout);
        return 0;
    }
    return pcmd->pfnRun(argc - 2, argv + 2);
}
