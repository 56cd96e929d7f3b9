#include "ne/core/servicelinks.h"

// Constant-initialised: owners may fill them from any static initialiser.
constinit SCoreLogSink g_corelogsink = {};
constinit SSettingsLinks g_settingslinks = {};
constinit SUserRootLinks g_userrootlinks = {};

void CoreLog(const char *pszChannel, const char *pszFormat, ...)
{
    void (*pfnLogV)(const char *, const char *, va_list) = g_corelogsink.pfnLogV;
    if (!pfnLogV)
        return;
    va_list args;
    va_start(args, pszFormat);
    pfnLogV(pszChannel, pszFormat, args);
    va_end(args);
}
