#pragma once

#include <cstdarg>
#include <string>

// The services above the core that the core calls: one record of function
// pointers per service, constant-initialised to null here and filled by the
// service's owner (before main, or when the service comes up). A null entry
// behaves as the service being absent.

// The program's log: one formatted line on a channel.
struct SCoreLogSink
{
    void (*pfnLogV)(const char *pszChannel, const char *pszFormat, va_list args);
};

// The settings' root section.
struct SSettingsLinks
{
    // False when the key is not set.
    bool (*pfnFGetRootString)(const char *pszKey, std::string *pstrOut);
};

// The per-user folders.
struct SUserRootLinks
{
    // The per-user data folder, without a trailing separator; empty when there is none.
    std::string (*pfnDataRoot)();
};

extern SCoreLogSink g_corelogsink;
extern SSettingsLinks g_settingslinks;
extern SUserRootLinks g_userrootlinks;

// One line through the core log sink; it goes nowhere while the sink is empty.
void CoreLog(const char *pszChannel, const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));
