#include "ne/core/namedigest.h"

#include "ne/core/str.h"

uint32_t HashNameNoCase(const char *pszName)
{
    constexpr uint32_t kHashMul = 997;
    constexpr uint32_t kByteMul = 103;
    uint32_t h = 0;
    if (!pszName)
        return h;
    for (const char *pch = pszName; *pch; ++pch)
        h = h * kHashMul + uint32_t(uint8_t(ChLowerAscii(*pch))) * kByteMul;
    return h;
}

int CompareNamesNoCase(const char *pszA, const char *pszB)
{
    return CompareSzNoCase(pszA, pszB);
}
