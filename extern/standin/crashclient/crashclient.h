#pragma once

#include <cstdint>

// Stand-in for the crash-report client library that the program loads at run time from its own
// folder. The library is absent by default, so the program's fallback (no client) runs; tests
// put a fake with the two entry points into the program folder through the seam. The entries
// are found through the library loader of the modules stand-in.
namespace crashclient {

constexpr char kszLibraryName[] = "crs-client.dll";
constexpr char kszStartHandler[] = "crs_start_handler";
constexpr char kszNotifyHandler[] = "crs_notify_handler";

// Starts the client: program folder, crash folder, crash tag, region, product name, reserved,
// a null-terminated list of files to attach, then reserved values (null, null, 0, false, null,
// false, 0x7FFFFFFF from this program). Texts are UTF-8.
using PfnStartHandler = bool (*)(const char *pszProgramFolder, const char *pszCrashFolder,
                                 const char *pszCrashTag, const char *pszRegion, const char *pszProductName,
                                 const void *pvReserved1, const char *const *apszAttachments,
                                 const void *pvReserved2, const void *pvReserved3, int32_t reserved4,
                                 bool fReserved5, const void *pvReserved6, bool fReserved7, int32_t limit);
// Tells the client about a crash; the argument is the crash handler's description of the fault.
using PfnNotifyHandler = bool (*)(const void *pvException);

constexpr int32_t kStartLimit = 0x7FFFFFFF;

// Test seam: a library with these entries (either may be null: that entry is missing) in the
// program folder, or none.
void InstallFake(PfnStartHandler pfnStart, PfnNotifyHandler pfnNotify);
void UninstallFake();

} // namespace crashclient
