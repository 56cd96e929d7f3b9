#include "tools/worldkit/command.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<SWorldkitCommand> &Commands()
{
    static std::vector<SWorldkitCommand> s_acmd;
    return s_acmd;
}

} // namespace

SWorldkitCommandReg::SWorldkitCommandReg(const SWorldkitCommand &cmd)
{
    std::vector<SWorldkitCommand> &acmd = Commands();
    acmd.push_back(cmd);
    std::sort(acmd.begin(), acmd.end(), [](const SWorldkitCommand &a, const SWorldkitCommand &b) {
        return std::strcmp(a.pszName, b.pszName) < 0;
    });
}

const SWorldkitCommand *PWorldkitCommand(int i)
{
    const std::vector<SWorldkitCommand> &acmd = Commands();
    return i >= 0 && size_t(i) < acmd.size() ? &acmd[size_t(i)] : nullptr;
}

const SWorldkitCommand *PWorldkitCommandFind(const char *pszName)
{
    for (const SWorldkitCommand &cmd : Commands()) {
        if (!std::strcmp(cmd.pszName, pszName))
            return &cmd;
    }
    return nullptr;
}

int WorldkitFail(const char *pszCommand, const char *pszFormat, ...)
{
    std::fprintf(stderr, "worldkit %s: ", pszCommand);
    va_list args;
    va_start(args, pszFormat);
    std::vfprintf(stderr, pszFormat, args);
    va_end(args);
    std::fputc('\n', stderr);
    return 1;
}
