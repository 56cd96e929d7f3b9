#pragma once

#include "ne/core/str.h"
#include "ne/online/platformidentity.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

constexpr int32_t kcidFriend = 525;

// A player as the friends list and the co-op session slots show them to menus and scripts:
// account, display name and presence. Counted: every list, fetch or session slot holding it
// keeps a reference, and the last release deletes it. Main thread.
class CFriend final : public CBasic
{
public:
    CFriend();
    ~CFriend() override;
    QM_CLASS_IDENTITY(kcidFriend)

    // The account is one of the co-op session's members (IS_IN_CURRENT_GAME).
    bool FIsInSession() const;
    // Script properties: name, IS_ONLINE, IS_PLAYING_CURRENT_TITLE, NEXT_INVITE_TIME_REAL.
    const CStr &StrOnlineId() const { return m_strOnlineId; }
    bool FOnline() const { return m_fOnline; }
    bool FInContext() const { return m_fInContext; }
    int32_t NextInviteTime() const { return m_inviteTime; }

    SPlatformId m_id = SPlatformId::None(); // kind -1 for friends of the list
    uint64_t m_accountId = 0;
    CStr m_strOnlineId; // the display name
    bool m_fOnline = false;
    bool m_fInContext = false; // playing this game
    bool m_fReported = false;  // telemetry has been told about it once
    int32_t m_inviteTime;      // game ticks before which no new invitation goes to it
};
