#pragma once

#include <string>
#include <vector>

// The program's command line as one text, the way the system hands it over: arguments separated
// by blanks, an argument with blanks or quotes in double quotes, a quote inside written as \".
// Pure functions, safe on any thread.
namespace qv {

// The arguments of a command line, in order.
std::vector<std::string> SplitCommandLine(const char *pszCommandLine);
// The command line of these arguments; SplitCommandLine gives them back unchanged.
std::string JoinCommandLine(const std::vector<std::string> &args);
// The switch is one whole argument (case-sensitive); a longer word that starts with it is not it.
bool FHasSwitch(const char *pszCommandLine, const char *pszSwitch);

} // namespace qv
