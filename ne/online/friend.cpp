#include "ne/online/friend.h"

#include "ne/coop/netsession.h"
#include "ne/core/frameclock.h"

extern const uint32_t g_cbCFriend = sizeof(CFriend);

CFriend::CFriend() : m_inviteTime(TICK_NEVER) {}

CFriend::~CFriend() = default;

bool CFriend::FIsInSession() const
{
    for (const CNetSession::SMemberRecord &rec : PNetSession()->m_amemberrec) {
        if (rec.accountId == m_accountId)
            return true;
    }
    return false;
}
