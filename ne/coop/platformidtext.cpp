#include "ne/coop/platformidtext.h"

#include "ne/online/platformidentity.h"

#include <cstdio>

void FormatPlatformIdentity(const SPlatformId &id, char *pchOut, size_t cchOut)
{
    const unsigned long long value = id.IdValue();
    switch (id.platk) {
    case kplatkConsole0:
        std::snprintf(pchOut, cchOut, "tb4:0x%llx", value);
        break;
    case kplatkConsole1:
        std::snprintf(pchOut, cchOut, "tb5:0x%llx", value);
        break;
    case kplatkSteam:
        std::snprintf(pchOut, cchOut, "steam:%llu", value);
        break;
    case kplatkStorefront2:
        std::snprintf(pchOut, cchOut, "epic:%.*s", kcbAccountId,
                      reinterpret_cast<const char *>(id.abAccountId));
        break;
    default:
        std::snprintf(pchOut, cchOut, "%d:unknown", int(id.platk));
        break;
    }
}
