#include "ne/file/wholefile.h"

#include <cstdio>

bool WriteWholeFile(const char *pszPath, const void *pv, uint64_t cb, bool fBinary)
{
    std::FILE *pfile = std::fopen(pszPath, fBinary ? "wbe" : "we");
    if (!pfile)
        return false;
    const bool fAll = cb == 0 || std::fwrite(pv, 1, size_t(cb), pfile) == size_t(cb);
    return std::fclose(pfile) == 0 && fAll;
}

bool FReadWholeFile(const char *pszPath, std::string *pbytes)
{
    std::FILE *pfile = std::fopen(pszPath, "rbe");
    if (!pfile)
        return false;
    pbytes->clear();
    char ab[65536];
    size_t cb;
    while ((cb = std::fread(ab, 1, sizeof(ab), pfile)) > 0)
        pbytes->append(ab, cb);
    const bool fOk = !std::ferror(pfile);
    std::fclose(pfile);
    return fOk;
}
