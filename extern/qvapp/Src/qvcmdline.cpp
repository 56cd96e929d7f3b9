#include "extern/qvapp/Src/qvcmdline.h"

#include <cstring>

namespace qv {
namespace {

bool FBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

} // namespace

std::vector<std::string> SplitCommandLine(const char *pszCommandLine)
{
    std::vector<std::string> args;
    if (!pszCommandLine)
        return args;
    const char *pch = pszCommandLine;
    for (;;) {
        while (FBlank(*pch))
            ++pch;
        if (!*pch)
            return args;
        std::string arg;
        bool fQuoted = false;
        while (*pch && (fQuoted || !FBlank(*pch))) {
            // Backslashes are plain unless a quote follows them.
            size_t cBackslash = 0;
            while (pch[cBackslash] == '\\')
                ++cBackslash;
            if (pch[cBackslash] == '"') {
                arg.append(cBackslash / 2, '\\');
                pch += cBackslash;
                if (cBackslash % 2) {
                    arg += '"';
                } else if (fQuoted && pch[1] == '"') {
                    arg += '"'; // a doubled quote inside quotes stands for one
                    ++pch;
                } else {
                    fQuoted = !fQuoted;
                }
                ++pch;
            } else if (cBackslash) {
                arg.append(cBackslash, '\\');
                pch += cBackslash;
            } else {
                arg += *pch++;
            }
        }
        args.push_back(std::move(arg));
    }
}

std::string JoinCommandLine(const std::vector<std::string> &args)
{
    std::string line;
    for (const std::string &arg : args) {
        if (!line.empty())
            line += ' ';
        const bool fQuote = arg.empty() || arg.find_first_of(" \t\n\r\"") != std::string::npos;
        if (!fQuote) {
            line += arg;
            continue;
        }
        line += '"';
        size_t cBackslash = 0;
        for (char ch : arg) {
            if (ch == '\\') {
                ++cBackslash;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote escaped.
            line.append(ch == '"' ? cBackslash * 2 + 1 : cBackslash, '\\');
            cBackslash = 0;
            line += ch;
        }
        line.append(cBackslash * 2, '\\'); // before the closing quote
        line += '"';
    }
    return line;
}

bool FHasSwitch(const char *pszCommandLine, const char *pszSwitch)
{
    if (!pszCommandLine || !pszSwitch || !*pszSwitch)
        return false;
    for (const std::string &arg : SplitCommandLine(pszCommandLine))
        if (arg == pszSwitch)
            return true;
    return false;
}

} // namespace qv
