#pragma once

#include "ne/core/ary.h"
#include "ne/core/frameclock.h"
#include "ne/core/str.h"
#include "ne/online/platformidentity.h"

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

class CCpWebRequest;
class CDict;
class CFriend;
class CSpliceList;
struct CWqwebRequest;
class CStaticLock;

// Platform states of the network-platform manager.
enum platstatek : int32_t
{
    PLATSTATEK_NotStarted = -1,
    PLATSTATEK_Starting = 1, // only inside InitSdk
    PLATSTATEK_WaitingForAccount = 2,
    PLATSTATEK_Online = 3,
};

constexpr int kcchSessionId = 36;
constexpr int kcSessionSlot = 10; // co-op session member slots

// Phases of the platform session that mirrors the co-op session.
enum sessphasek : int32_t
{
    SESSPHASEK_None = 0,
    SESSPHASEK_Leaving = 1,
    SESSPHASEK_JoiningHost = 2,
    SESSPHASEK_JoiningInvite = 3,
    SESSPHASEK_Member = 4,
    SESSPHASEK_Creating = 5,
    SESSPHASEK_Owner = 6,
    SESSPHASEK_HandingOver = 7,
};

// States of the join flow.
enum joinstatek : int32_t
{
    JOINSTATEK_Idle = -1,
    JOINSTATEK_WaitSignIn = 0,
    JOINSTATEK_CheckModeState = 1,
    JOINSTATEK_CheckReadiness = 2,
    JOINSTATEK_LookUp = 3,
    JOINSTATEK_ConnectHost = 4,
    JOINSTATEK_JoinSession = 5,
    JOINSTATEK_Joined = 6,
    JOINSTATEK_Failed = 7,
};

// Where the join flow sends the player afterwards.
enum afterjoink : int32_t
{
    AFTERJOINK_SagewindReturning = 0,
    AFTERJOINK_SagewindFirst = 1,
    AFTERJOINK_Warp = 2, // to the sprig and start of the two texts
    AFTERJOINK_TitleWorld = 3,
    AFTERJOINK_Stay = 4,
};

// Game texts of the join flow's failures.
constexpr uint64_t ktextJoinNotSignedIn = 0x61EEB6CC8EFEE357;
constexpr uint64_t ktextJoinAgeRestricted = 0x1A0061EBD5DA9DFA;
constexpr uint64_t ktextJoinNotReady = 0x253902AF79825F07;
constexpr uint64_t ktextJoinNoProgress = 0xF851BED579124122;
constexpr uint64_t ktextJoinNoClass = 0x767215E0172AF047;
constexpr uint64_t ktextJoinFailed = 0x6AFFB8D32D840E26;
constexpr uint64_t ktextJoinSessionGone = 0x2DF57176CFD3F8A5;
constexpr uint64_t ktextJoinRefusedDetail = 0x518D218E1834F282;
constexpr uint64_t ktextJoinMessage = 0x4F9FAC0AEF394DBB; // its argument "name" is the reason
constexpr uint64_t kFailReasonNone = ~uint64_t(0);
// Game texts of an invitation's result; the failure's argument "errorcode" is the error.
constexpr uint64_t ktextInviteFailed = 0xC75AA13AFD1F4D26;
constexpr uint64_t ktextInviteSent = 0xC75AA13AFDEC4E84;

// Requests in flight (CWqMgr::m_grfRequest).
constexpr uint32_t kgrfWqCreate = 0x1;
constexpr uint32_t kgrfWqInvite = 0x2;
constexpr uint32_t kgrfWqCheck = 0x4;
constexpr uint32_t kgrfWqLookup = 0x8;
constexpr uint32_t kgrfWqJoin = 0x10;
constexpr uint32_t kgrfWqLeave = 0x20;
constexpr uint32_t kgrfWqUpdate = 0x40;
constexpr uint32_t kgrfWqFriendsFetch = 0x80;
constexpr uint32_t kgrfWqProfileDialog = 0x100; // a player's profile dialog is open
constexpr uint32_t kgrfWqBlocks = 0x200;
constexpr uint32_t kgrfWqLeader = 0x2000;

// Engine signals of the local player's platform session.
constexpr int32_t kSignalPartyLeaderLocalChanged = 178; // the new leader's slot, -1 none
constexpr int32_t kSignalPartySizeLocalChanged = 179;   // the member count before the change

// The back-off of one kind of request.
struct SRetryState
{
    int32_t count = 0;
    bool fAlwaysRetry = false;
    int32_t nextTime = TICK_NEVER; // game ticks

    void Reset()
    {
        count = 0;
        nextTime = TICK_NEVER;
    }
    // A request of this kind may go out.
    bool FAllows(int32_t tickNow) const { return count == 0 || tickNow >= nextTime; }
    // One failed request: the first failure in a row is reported unless its code is listed
    // quiet; true when it is to be tried again (a 5xx status, or always retrying), after
    // 1, 5, 10, 15, 30 and then 60 s.
    bool Fail(int32_t err, int32_t status, std::initializer_list<uint32_t> lerrQuiet = {});
};

// The running check of who leads the platform session.
struct SSessionCheck
{
    SPlatformId id = SPlatformId::None();
    int32_t nextTime = TICK_NEVER;
    int32_t attempts = 0;
    bool fActive = false;

    void Reset() { *this = SSessionCheck(); }
    // Only when not running already.
    void Start(int32_t tickNow);
};

// A platform session in which some co-op session slot's player is.
struct CPlatformSession
{
    char szSessionId[kcchSessionId + 1] = {};
    SSessionMember amember[kcSessionSlot] = {};
    int32_t cMember = 0;
    SSessionMember leader = SSessionMember::None(); // as last reported; kind -1 unknown
};
constexpr uint64_t kkeyWqMgrReadyDelay = 0xa9be765d374d5643; // seconds (float), default 420

constexpr int kcFriendMax = 2000;     // friends kept, and fetched
constexpr int kcFriendPage = 100;     // friends per page of the fetch
constexpr int kcOnlineIdCached = 100; // peers' online ids remembered
constexpr int kcFriendCategory = 5;   // categories of FRIENDS_LIST
constexpr int32_t kgroupWqwebUsers = 17; // the web API group of friends, blocks and profiles
constexpr uint64_t kkeyFriendsFetchInterval = 0x5BC4996C2C7AD246; // seconds (float), default 30
constexpr uint64_t kkeyBlocksFetchInterval = 0x4AF2AB57D8FCA76C; // seconds (float), default 60

// Categories of FRIENDS_LIST, and its flags.
enum flseck : int32_t
{
    FLSECK_InGame = 0, // a member of the co-op session
    FLSECK_PlayingTitle = 1,
    FLSECK_Online = 2,
    FLSECK_Offline = 3,
    FLSECK_Any = 4,
};
constexpr int32_t kgrfFflqSortByName = 0x1;
constexpr int32_t kgrfFflqSessionPeers = 0x2; // the co-op slots' players first, in place of their friends

// The running fetch of the friends list: pages of friends, then their profiles and presences.
struct SFriendFetch
{
    int32_t state = -1; // -1 finished, 0 friends page, 1 profiles, 2 presences, 3 failed
    int32_t offset = 0; // the current page's first friend
    int32_t total = -1; // the server's friend count; -1 unknown
    int32_t error = 0;
    int32_t httpStatus = 0;
    int32_t retryAfter = 0;
    CFriend *apfriend[kcFriendMax] = {}; // counted, in server order
    int32_t cfriend = 0;
    uint64_t aaccountPage[kcFriendPage] = {};
    int32_t caccountPage = 0;
    CWqwebRequest *preq = nullptr; // the request in flight
};

// A co-op peer's online id as its name arrived.
struct SOnlineIdEntry
{
    uint64_t accountId = 0;
    CStr strOnlineId;
    int32_t lastUse = 0; // game ticks
};

constexpr int kcchOnlineId = 16; // an online id with its terminator

// A user's online id learnt, with the account it belongs to.
using PfnOnlineIdFound = void (*)(const char *pszOnlineId, uint64_t accountId);

// A profile request waiting for its answer, and who hears of it.
struct SProfileLookup
{
    CWqwebRequest *preq = nullptr;
    PfnOnlineIdFound pfn = nullptr;
};

// The one object through which the game uses the console maker's network: it starts the
// maker's PC SDK and follows the player's sign-in. Without the SDK it stays waiting for an
// account and no network feature starts. Main thread.
class CWqMgr
{
public:
    CWqMgr();
    ~CWqMgr();
    CWqMgr(const CWqMgr &) = delete;
    CWqMgr &operator=(const CWqMgr &) = delete;

    // Start-up phase 2, once.
    void InitSdk();
    // Once per frame, after the cross-play manager's tick.
    void Update();
    // At shutdown, after the account link.
    void Shutdown();

    // Nothing when unchanged.
    void SetPlatformState(int32_t state);

    // A platform invitation accepted outside the game: joined at once while signed in on the
    // maker's network; otherwise kept for later and announced (PlatformInviteReceived).
    void HandleSagewindInvite(const char (&szSessionId)[kcchSessionId + 1]);

    // The join flow. An invitation's platform session (a shown message and nothing else when a
    // join cannot start).
    void JoinInviteSession(const char (&szSessionId)[kcchSessionId + 1]);
    // The platform session the co-op host or matchmaking named.
    void JoinHostSession(const char (&szSessionId)[kcchSessionId + 1]);
    // No other join runs, the session differs from the current one, the co-op session allows
    // joins and the matchmaking cool-down has passed; otherwise shows why not.
    bool CanStartJoin(const char (&szSessionId)[kcchSessionId + 1]);
    void SetJoinState(int32_t joinstate);
    // Each frame, after the tick.
    void JoinStep();
    // The co-op session refused or dropped the joining player.
    void FailJoin(int32_t detail);
    void JoinPendingInvite();
    void ClearPendingInvite();
    // A waiting invitation stays, marked as one whose sign-in did not complete.
    void GiveUpPendingInvite();

    // Follows the account on the maker's network and, while online, the platform session.
    void Tick();
    // Each frame from the tick while online, repeated while the phase changes.
    void SessionPhaseStep();

    // The platform session's phases.
    void SetSessionPhase(int32_t phase);
    void SetCurrentSession(const char (&szSessionId)[kcchSessionId + 1], bool fOwner);
    // The co-op session disconnects everyone: a member or owner leaves the platform session
    // unless a switch to another host is pending.
    void LeaveOnDisconnect();
    // From member or owner, leave at once.
    void LeaveSessionNow();
    // The platform session of a co-op slot's player; null for -1 and unknown.
    CPlatformSession *PPlayerSession(int8_t slot) const;
    CPlatformSession *PLocalPlayerSession() const;

    // A slot's player reported its platform session id, or the slot changed: the records
    // follow, and a member claiming to lead becomes its session's leader.
    void UpdateSession(int8_t slot);
    // The slot's player left the co-op session.
    void RemoveSlot(int8_t slot);
    // The co-op session's host changed: the platform session's data names it next.
    void SetSessionHost(const SSessionMember &host);
    // The co-op session was torn down without its local slot: every record goes, the phase stays.
    void ClearSessionRecords();
    // The owner hands leadership to a slot's player; nothing while a hand-over is pending.
    void HandOverLeadership(int8_t slot);
    // Owner, and no member of the local player's platform session hands over already.
    bool FCanHandOver() const;
    // Members of the local player's platform session; 0 without one.
    int32_t LocalSessionSize() const;
    // The base-64 text of the leader record: the platform session's custom data.
    CStr StrLeaderData() const;

    // The friend record of a co-op slot's player, made anew with its display name, identity
    // and account (online and playing this game); the former record is released.
    void AddPeerRecord(int8_t slot);
    // The slot's record takes the player's current display name.
    void RefreshPeerName(int8_t slot);
    // A new script list of the slots' friend records, in slot order (CONNECTED_CLIENTS_LIST);
    // null when the list heap is exhausted.
    CSpliceList *PConnectedClientsList() const;

    // The friends list. The first friend with that account id; null when none (IS_FRIEND).
    CFriend *PFindFriend(uint64_t accountId) const;
    // A fetch runs or waits for its retry (IS_FETCHING_FRIENDS_LIST).
    bool FIsFetchingFriendsList() const;
    // FRIENDS_LIST: the friends sorted into the given categories (each friend into the first
    // that fits), the categories' lists one after the other; null when the list heap is
    // exhausted. Categories outside 0..4 hold nobody.
    CSpliceList *PFriendsList(const int32_t *acategory, int ccategory, int32_t grfflq) const;
    // A finished fetch replaces the list: friends kept by account id keep their records and
    // take the fetched name and presence. A failed one leaves the list and may retry.
    void MergeFriends();
    // The fetch starts over with nothing fetched.
    void ResetFriendsFetch();
    // The web API requests held are given up to the worker.
    void ReleaseWebRequests();
    // The friends list is fetched anew, page by page; signed in and none running only.
    void StartFriendsFetch();
    // Advances the running fetch as far as its requests have answered.
    void FriendsFetchStep();
    // The block list is fetched in one request; signed in and none in flight only.
    void StartBlocksFetch();
    // The ended blocks request replaces the list; a failure may ask for another fetch.
    void BlocksResult();
    // The account is on the block list.
    bool FIsBlocked(uint64_t accountId) const;
    // The co-op session learnt a peer's name; remembered for the telemetry.
    void CacheOnlineId(uint64_t accountId, const CStr &strOnlineId);
    // The cached name, else a friend's; false when neither knows the account.
    bool FLookUpOnlineId(uint64_t accountId, CStr &strOut);
    // Follows a profile request the caller queued; its answer's online id goes to pfn.
    void AddProfileLookup(CWqwebRequest *preq, PfnOnlineIdFound pfn);
    // Each ended profile request is read and released; a readable one calls its callback.
    void ProcessProfileLookups();
    // The platform's profile dialog of a friend or peer (fFull: its full mode), while signed in
    // and no other is open (DISPLAY_PROFILE_DIALOG).
    void OpenProfileDialog(const CFriend *pfriend, bool fFull);

    int32_t m_platformState = PLATSTATEK_NotStarted;
    bool m_fSdkReady = false;                       // never set while the SDK is absent
    char m_szPendingInvite[kcchSessionId + 1] = {}; // session id waiting for the co-op mode
    char m_szSessionId[kcchSessionId + 1] = {};     // the platform session the player is in; empty = none
    int32_t m_pendingInviteState = 0;               // 0 none, 1 waiting, 2 waiting after a failed sign-in
    uint32_t m_grfRequest = 0;                      // one bit per cross-play or web request in flight

    // Platform session.
    int32_t m_sessionPhase = SESSPHASEK_None;
    bool m_fOwnsSession = false;
    bool m_fUpdateNeeded = false;                     // the session's custom data must be written again
    SSessionMember m_leader = SSessionMember::None(); // of the session being created or joined
    SRetryState m_retryCreate{0, true, TICK_NEVER};
    SRetryState m_retryLeave;
    SRetryState m_retryUpdate;
    SSessionCheck m_sessioncheck;
    CPlatformSession *m_apsessKnown[kcSessionSlot] = {}; // owned
    int32_t m_csessKnown = 0;
    CPlatformSession *m_apsessSlot[kcSessionSlot] = {}; // per slot; records of m_apsessKnown
    // Cross-play calls in flight, each under its bit of m_grfRequest.
    CCpWebRequest *m_preqCreate = nullptr;
    CCpWebRequest *m_preqUpdate = nullptr;
    CCpWebRequest *m_preqLeave = nullptr;
    CCpWebRequest *m_preqCheck = nullptr;
    CCpWebRequest *m_preqLeader = nullptr;
    CCpWebRequest *m_preqLookup = nullptr;
    CCpWebRequest *m_preqJoin = nullptr;
    CCpWebRequest *m_preqInvite = nullptr;
    CFriend *m_apfriendPeer[kcSessionSlot] = {}; // counted; per co-op slot, null where none

    // Join flow.
    char m_szJoinTarget[kcchSessionId + 1] = {};
    bool m_fJoinByInvite = false;
    int32_t m_joinState = JOINSTATEK_Idle;
    int32_t m_joinStateTime = TICK_NEVER; // game ticks
    int32_t m_afterjoink = AFTERJOINK_SagewindReturning;
    CStr m_strAfterJoinA;                    // sprig of AFTERJOINK_Warp
    CStr m_strAfterJoinB;                    // start of AFTERJOINK_Warp
    uint64_t m_failReason = kFailReasonNone; // game text of the failure message
    CDict *m_pdictFailArgs = nullptr;        // counted; null until an argument is set
    int32_t m_failDetail = -1;
    int32_t m_readyTime = TICK_NEVER; // game ticks from which the manager is ready

    // Friends (counted records) and the online ids of co-op peers.
    CFriend *m_apfriend[kcFriendMax] = {};
    int32_t m_cfriend = 0;
    bool m_fFriendsLoaded = false; // a fetch has been merged since the account came
    int32_t m_friendsNextTime = TICK_NEVER;
    SRetryState m_retryFriends;
    SRetryState m_retryBlocks;
    SFriendFetch m_fetch;
    uint64_t m_aaccountBlocked[kcFriendMax] = {}; // ascending
    int32_t m_cblocked = 0;
    int32_t m_blocksNextTime = TICK_NEVER;
    CWqwebRequest *m_preqBlocks = nullptr;
    SOnlineIdEntry m_aonlineid[kcOnlineIdCached];
    int32_t m_conlineid = 0;
    std::vector<SProfileLookup> m_aprofilelookup;

    // Set by the web API's push events on the request worker's thread, read and cleared here;
    // both under m_mutexDirty.
    std::mutex m_mutexDirty;
    bool m_fFriendsDirty = false; // the friends list must be fetched again
    bool m_fBlocksDirty = false;  // the block list must be fetched again

    // The web API's push events (request worker's thread): a friends or presence change marks
    // the friends list to fetch again, a block list change the block list.
    static void OnPushEvent(int32_t idUserContext, int32_t idCallback, void *pvUser, const char *pszDataType);
    void SetFriendsDirty(bool f);
    void SetBlocksDirty(bool f);

private:
    // Every friend is released; the list's users hear of it when it had any.
    void ReleaseFriends();
    void LeaveSessionPhase(int32_t phase);
    // Unless leaving already: the phase's leave action, then phase 1 with the check reset.
    void Leave();
    void ForgetPlatformSessions();
    CPlatformSession *PKnownSession(const char *pszSessionId) const;
    // Out of the known records (their order kept) and out of every slot, then freed.
    void DropKnownSession(CPlatformSession *psess);
    void RemoveSessionMember(CPlatformSession *psess, const SSessionMember &member);
    void SetLeader(CPlatformSession *psess, const SSessionMember &member);
    // The ended cross-play calls of the platform session, taken in the tick's order.
    void TakeCreateResult();
    void TakeInviteResult();
    void TakeCheckResult();
    void TakeLeaveResult();
    void TakeUpdateResult();
    void TakeLeaderResult();
    void TakeLookupResult();
    void TakeJoinResult();
    // While the leader check runs: asks the service who leads, five times at most.
    void PollLeaderCheck();
    void LeaveIdleJoinState();
    void EnterFailedJoinState(int32_t joinstateOld);
    void SetAfterJoin(int32_t afterjoink, const CStr &strA, const CStr &strB);
    void Fail(uint64_t textReason);
    void AfterJoin();
    // The message of a join that failed or cannot start, naming the reason.
    void ShowJoinMessage(const CStr &strReason);
};

// now + dt seconds in game ticks, rounded to nearest and kept in the 32-bit range.
int32_t TickAfterSeconds(int32_t tickNow, float dt);

CWqMgr *PWqMgr();
extern CWqMgr g_wqmgr;

// Guards the web API's push-event callbacks; any thread, including initialisers that run
// before this file's own.
CStaticLock *PWqPushEventLock();
