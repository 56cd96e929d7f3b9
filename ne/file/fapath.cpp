#include "ne/file/fapath.h"

#include <cstring>

namespace {

constexpr char kchSep = '\\';

// Removes each ".." component together with the component before it; "."
// components and repeated separators are left as they are.
void RemoveParentComponents(char *psz)
{
    char *pchOut = psz;
    const char *pch = psz;
    while (*pch) {
        const bool fComponentStart = pch == psz || pch[-1] == kchSep;
        if (fComponentStart && pch[0] == '.' && pch[1] == '.' && (pch[2] == kchSep || pch[2] == 0)) {
            // Drop the previous component with its separator; a leading separator stays.
            if (pchOut > psz && pchOut[-1] == kchSep) {
                char *pchPrevEnd = pchOut - 1;
                char *pchPrevStart = pchPrevEnd;
                while (pchPrevStart > psz && pchPrevStart[-1] != kchSep)
                    --pchPrevStart;
                if (pchPrevStart < pchPrevEnd)
                    pchOut = pchPrevStart;
            }
            pch += pch[2] == kchSep ? 3 : 2;
            continue;
        }
        *pchOut++ = *pch++;
    }
    *pchOut = 0;
}

} // namespace

void FaNormalisePath(char *psz, bool fLower)
{
    if (!psz)
        return;
    for (char *pch = psz; *pch; ++pch) {
        if (*pch == '/')
            *pch = kchSep;
        else if (fLower && *pch >= 'A' && *pch <= 'Z')
            *pch = char(*pch - 'A' + 'a');
    }
    RemoveParentComponents(psz);
}

bool FaPlatformPath(const char *psz, char *pchOut, int cchOut)
{
    if (cchOut <= 0)
        return false;
    int ich = 0;
    for (; psz && psz[ich] && ich < cchOut - 1; ++ich)
        pchOut[ich] = psz[ich] == kchSep ? '/' : psz[ich];
    const bool fFits = !psz || psz[ich] == 0;
    pchOut[fFits ? ich : 0] = 0;
    return fFits;
}
