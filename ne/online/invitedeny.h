#pragma once

#include <cstdint>

class CFriend;
class CWqMgr;

// The invite-deny answer: whether the player may play the co-op mode online and invite, as
// one code (-1 allowed). Main thread.
constexpr int32_t kInvdenyAllowed = -1;
constexpr int32_t kInvdenySignedOut = 0;       // not signed in on the maker's network
constexpr int32_t kInvdenyNoSession = 1;       // neither member nor owner of a platform session
constexpr int32_t kInvdenyInviteInFlight = 2;  // an invitation is on its way
constexpr int32_t kInvdenyBusy = 3;            // at the pre-lobby while the session is busy or held off
constexpr int32_t kInvdenyFull = 4;            // no room for one more player
constexpr int32_t kInvdenyLeaderUnknown = 5;   // the platform session's leader is not settled
constexpr int32_t kInvdenyInProgress = 8;      // a mission runs that nobody may join
constexpr int32_t kInvdenyNoCoopMode = 9;      // no co-op mode manager, mission info or co-op object
constexpr int32_t kInvdenyRetryLater = 13;     // the web API asked to wait before the next request
constexpr int32_t kInvdenyAgeRestricted = 14;  // the network access state is 2
constexpr int32_t kInvdenyConfigUnusable = 16; // the online configuration is not usable
constexpr int32_t kInvdenyModeClosed = 17;     // the co-op mode's replicated state is 6
constexpr int32_t kInvdenyTeamTaken = 18;      // team fight: two members share the co-op object's team
constexpr int32_t kInvdenyFriendInSession = 10; // the friend's account is a member already
constexpr int32_t kInvdenyFriendCooldown = 11;  // the friend was invited too recently
constexpr int32_t kInvdenyNoFriend = 12;        // no friend record
constexpr int32_t kInvdenyFriendOtherSession = 20; // team fight: the friend is in another platform session

constexpr uint64_t kkeyFriendInviteCooldown = 0x9900055410527863; // seconds (float), default 20

// True when the code is -1; the code goes to *pcode when given.
bool GetOnlinePlayState(const CWqMgr *pwqmgr, int32_t *pcode);
// The same for inviting one friend: the friend's own refusals first, then the above.
bool GetFriendInviteDeny(const CWqMgr *pwqmgr, const CFriend *pfriend, int32_t *pcode);
// Sends the friend an invitation into the current platform session when allowed; the friend
// may be invited again after the configured cool-down.
bool TryInviteFriend(CWqMgr *pwqmgr, CFriend *pfriend);
// Opens the platform's friends-list dialog for the first local user; the SDK's answer (0 opened).
int32_t ShowFriendsList();
