#include "ne/core/str.h"
#include "ne/online/wqwebworker.h"

#include <cinttypes>

namespace {

constexpr int32_t kgroupUsers = 17;

// The path's "%s" filled with the ids as decimals joined by ",".
CStr StrPathOfAccounts(const char *pszFormat, const uint64_t *aaccountId, int caccount)
{
    CStr strIds;
    for (int i = 0; i < caccount; ++i) {
        CStr strId;
        CStr::Format(&strId, i ? ",%" PRIu64 : "%" PRIu64, aaccountId[i]);
        strIds.AppendSz(strId.Psz());
    }
    CStr strPath;
    CStr::Format(&strPath, pszFormat, strIds.Psz());
    return strPath;
}

} // namespace

CWqwebRequest *CWqwebWorker::PRequestProfiles(const uint64_t *aaccountId, int caccount)
{
    return PNewRequest(kgroupUsers, StrPathOfAccounts("/v1/users/profiles?accountIds=%s", aaccountId, caccount));
}

CWqwebRequest *CWqwebWorker::PRequestBasicPresences(const uint64_t *aaccountId, int caccount)
{
    return PNewRequest(kgroupUsers,
                       StrPathOfAccounts("/v1/users/basicPresences?accountIds=%s", aaccountId, caccount));
}
