#include "ne/online/invitedeny.h"

bool GetOnlinePlayState(const CWqMgr *, int32_t *pcode)
{
    // The first test of the table: the co-op mode manager does not exist in this build, so the
    // co-op mode cannot be played online and nothing further is asked.
    const int32_t code = kInvdenyNoCoopMode;
    if (pcode)
        *pcode = code;
    return code == kInvdenyAllowed;
}
