#include "ne/online/invitedeny.h"

#include "ne/coop/coopmode.h"
#include "ne/coop/netsession.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/friend.h"
#include "ne/online/localusers.h"
#include "ne/online/netconfig.h"
#include "ne/online/systemdialog.h"
#include "ne/online/tbpcimport.h"
#include "ne/online/tbpctypes.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebworker.h"

namespace {

constexpr int32_t kModeStateReplicatedClosed = 6;
constexpr float kdtFriendInviteCooldownDefault = 20.0f; // seconds

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

// The table's first code whose condition holds, -1 when none does.
int32_t OnlinePlayDenial(const CWqMgr *pwqmgr)
{
    const SCoopModeState &mgr = g_coopmode;
    const CNetSession *psession = PNetSession();
    if (!mgr.fManager || !mgr.fMissionInfoValid || !g_pCoopObject)
        return kInvdenyNoCoopMode;
    if (PTnwNet()->m_accessState == TNWACCESSK_AgeRestricted)
        return kInvdenyAgeRestricted;
    if (pwqmgr->m_platformState != PLATSTATEK_Online)
        return kInvdenySignedOut;
    if (pwqmgr->m_sessionPhase != SESSPHASEK_Member && pwqmgr->m_sessionPhase != SESSPHASEK_Owner)
        return kInvdenyNoSession;
    if (!mgr.fAtPreLobby && !mgr.fAllowJoinInProgress)
        return kInvdenyInProgress;
    if (mgr.fAtPreLobby &&
        (psession->FIsBusy() || (g_tickJoinHoldOff != TICK_NEVER && TickNow() < g_tickJoinHoldOff)))
        return kInvdenyBusy;
    const CPlatformSession *psess = pwqmgr->PLocalPlayerSession();
    if (pwqmgr->m_sessioncheck.fActive || psession->LocalSlot() < 0 || !psess ||
        psess->leader.id.platk == kplatkUnset || psess->leader.id.IdValue() == 0 ||
        psess->leader.accountId == 0)
        return kInvdenyLeaderUnknown;
    if (!PNetConfigManager()->FIsUsable())
        return kInvdenyConfigUnusable;
    if (mgr.modeStateReplicated == kModeStateReplicatedClosed)
        return kInvdenyModeClosed;
    if (int32_t(psession->m_amemberrec.size()) + 1 >= mgr.cPlayerMax)
        return kInvdenyFull;
    if (pwqmgr->m_grfRequest & kgrfWqInvite)
        return kInvdenyInviteInFlight;
    if (PWqwebWorker()->FHoldingBack())
        return kInvdenyRetryLater;
    if (mgr.sgwmsnk == kSgwmsnkTeamfight && psession->CMembersOnTeam(g_pCoopObject->team) >= 2)
        return kInvdenyTeamTaken;
    return kInvdenyAllowed;
}

// In a team fight over an active co-op link, a friend in another platform session than the one
// the local player would invite to cannot follow the invitation.
bool FFriendInOtherTeamfightSession(const CFriend *pfriend)
{
    const SCoopModeState &mgr = g_coopmode;
    const int32_t linkState = PNetSession()->m_coopLinkState;
    if (!mgr.fMissionInfoValid || mgr.sgwmsnk != kSgwmsnkTeamfight || (linkState != 1 && linkState != 2))
        return false;
    const CTnwNet *ptnw = PTnwNet();
    const SPlatformId idLocal = ptnw->FOnline() ? ptnw->m_identity : SPlatformId::None();
    return !FEqualPlatformId(CoopSessionIdentity(idLocal), pfriend->m_id);
}

} // namespace

bool GetOnlinePlayState(const CWqMgr *pwqmgr, int32_t *pcode)
{
    const int32_t code = OnlinePlayDenial(pwqmgr);
    if (pcode)
        *pcode = code;
    return code == kInvdenyAllowed;
}

bool GetFriendInviteDeny(const CWqMgr *pwqmgr, const CFriend *pfriend, int32_t *pcode)
{
    int32_t code = kInvdenyAllowed;
    if (!pfriend)
        code = kInvdenyNoFriend;
    else if (pfriend->m_inviteTime > TickNow())
        code = kInvdenyFriendCooldown;
    else if (pfriend->FIsInSession())
        code = kInvdenyFriendInSession;
    else if (!g_coopmode.fManager)
        code = kInvdenyNoCoopMode;
    else if (FFriendInOtherTeamfightSession(pfriend))
        code = kInvdenyFriendOtherSession;
    else
        code = OnlinePlayDenial(pwqmgr);
    if (pcode)
        *pcode = code;
    return code == kInvdenyAllowed;
}

bool TryInviteFriend(CWqMgr *pwqmgr, CFriend *pfriend)
{
    if (!GetFriendInviteDeny(pwqmgr, pfriend, nullptr))
        return false;
    CCpWebMgr *pcpweb = PCpWebMgr();
    pwqmgr->m_preqInvite = pcpweb->PSendInvite(pwqmgr->m_szSessionId, pfriend->m_accountId);
    pcpweb->Enqueue(pwqmgr->m_preqInvite);
    pwqmgr->m_grfRequest |= kgrfWqInvite;
    CVariant varDefault;
    varDefault.AssignFloat(kdtFriendInviteCooldownDefault);
    CVariant varCooldown;
    PNetConfigManager()->GetValue(CFGDK_Latest, kkeyFriendInviteCooldown, varDefault, &varCooldown);
    pfriend->m_inviteTime = TickAfterSeconds(TickNow(), varCooldown.GetFloat());
    return true;
}

int32_t ShowFriendsList()
{
    SZqeFriendsListDialogParam param;
    const CAry<int32_t> *paryUser = PLocalUserIds();
    param.idUser = paryUser->C() > 0 ? (*paryUser)[0] : -1;
    param.hwnd = GameWindowHandle();
    return zqeSystemServiceLaunchFriendsListDialog(&param);
}
