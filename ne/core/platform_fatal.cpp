#include "ne/core/platform_fatal.h"

#include <cstdio>
#include <cstdlib>

namespace ksd::Platform {

void PlatformFatal(const char *pszWhat)
{
    // No engine log may exist yet (or any more); stderr is always there.
    std::fprintf(stderr, "fatal: %s\n", pszWhat ? pszWhat : "platform failure");
    std::fflush(stderr);
    std::abort();
}

} // namespace ksd::Platform
