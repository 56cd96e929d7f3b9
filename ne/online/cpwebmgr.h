#pragma once

#include "ne/core/frameclock.h"
#include "ne/core/str.h"

#include <cstdint>
#include <vector>

class CCpWebRequest;
class CHttpClient;
class CSpliceList;
class CStaticLock;
struct CWqwebRequest;
struct SCpInvite;
struct SPlatformId;

constexpr int kcCpWebQueue = 16;

// The cross-play web service: its requests, authorization and invite inbox. Runs the calls one
// at a time in queue order, each with the token current when it is sent. Complete when the
// program is loaded; torn down at exit. Main thread.
class CCpWebMgr
{
public:
    CCpWebMgr();
    ~CCpWebMgr();
    CCpWebMgr(const CCpWebMgr &) = delete;
    CCpWebMgr &operator=(const CCpWebMgr &) = delete;

    // Once per frame, after the invite listener's tick.
    void Update();
    // Queues a built call; its holder polls it. A call that finds the queue full finishes at
    // once as failed, so that its holder still sees an end.
    void Enqueue(CCpWebRequest *preq);

    // The service's root ("api" after the environment's base URL) and a path's URL with the
    // environment's name.
    CStr StrServiceRoot() const;
    CStr StrServiceUrl(const char *pszPath) const;

    // Authorization: refreshes the bearer token when it runs out, when the Epic token changes,
    // after a 401 and after a failure's back-off. Waits for the player's account to be ready.
    void UpdateAuth();
    // The Steam ticket asked for by the authorization arrived (main thread, from the Steam
    // service's update); a failure ends this attempt.
    void OnSteamAppTicket(const uint8_t *pbTicket, uint32_t cbTicket, bool fOk);

    // The authorize call for a platform ticket; null when neither Steam nor the Epic store runs.
    CCpWebRequest *PAuthorize(const uint8_t *pbTicket, int cbTicket);
    // Builders of the session calls; each returns a new call at its first stage.
    CCpWebRequest *PCreateSession(int32_t cPlayerMax, const char *const *apszName, const CStr &strCustomData);
    CCpWebRequest *PUpdateSession(const char *pszSessionId, const CStr &strCustomData);
    CCpWebRequest *PGetSession(const char *pszSessionId);
    CCpWebRequest *PLeaveSession(const char *pszSessionId);
    CCpWebRequest *PJoinSession(const char *pszSessionId);
    CCpWebRequest *PSetLeader(const char *pszSessionId, const SPlatformId &idLeader, int8_t slot);
    // Invites one account into the session; the account id is also the call's tag.
    CCpWebRequest *PSendInvite(const char *pszSessionId, uint64_t accountInvited);
    // The player's invitations waiting on the service, and their removal there.
    CCpWebRequest *PGetInvites();
    CCpWebRequest *PDeleteInvites();

    // The invite inbox. A poll starts on an event of the invite listener (or the first
    // token) only while the inbox is idle; invitations reach scripts with their senders' names
    // looked up and their sessions checked.
    void OnInviteEvent();
    void UpdateInvites();
    // Indexes of the received list; other values are ignored.
    void DismissInvite(int iInvite);
    void AcceptInvite(int iInvite);
    // The scripts' view of the pending invitations: {sender's name, index} structs, in order.
    // Null when no list could be had.
    CSpliceList *PListPendingInvites() const;

    CHttpClient *m_phttp; // the client whose cross-play worker sends the calls
    CStr m_strToken;      // the bearer token; empty until the first authorization
    CStr m_strBaseUrl;    // the service's base URL, from the setting "CrossPlayServiceUrl"
    bool m_fBaseUrlRead = false;
    bool m_fNeedAuth = true;
    CCpWebRequest *m_preqAuth = nullptr; // the authorize call in flight
    int32_t m_iQueueHead = 0;
    int32_t m_cQueue = 0;
    CCpWebRequest *m_apreqQueue[kcCpWebQueue] = {};
    CCpWebRequest *m_preqCur = nullptr; // the call being sent or awaited

    // Authorization.
    int64_t m_tokenExpiry = -1;         // wall-clock seconds since 1970 when the token runs out; -1 unknown
    int32_t m_authRetryAt = TICK_NEVER; // game ticks of the next try after a failure; TICK_NEVER none
    uint32_t m_cAuthFailure = 0;        // failed authorizations in a row
    std::vector<uint8_t> m_vbTicket;    // the platform ticket last sent; wiped when replaced
    CStr m_strLastEpicToken;            // the Epic token of the last Epic authorization

    // The invite inbox.
    std::vector<SCpInvite> m_vinviteNew;      // invitations of the current poll
    std::vector<SCpInvite> m_vinviteReceived; // the inbox scripts see
    std::vector<uint64_t> m_vlookupId;        // every sender looked up in this run, first seen first
    CCpWebRequest *m_preqInvitesGet = nullptr;
    CWqwebRequest *m_preqProfiles = nullptr;
    CCpWebRequest *m_preqInvitesDelete = nullptr;
    CCpWebRequest *m_preqSessionGet = nullptr;
    int16_t m_inboxState = kinboxNever;
    int32_t m_iCheck = -1; // the invitation whose session is being checked

    // States of the invite inbox.
    static constexpr int16_t kinboxNever = -1;
    static constexpr int16_t kinboxFetching = 0;
    static constexpr int16_t kinboxLookingUp = 1;
    static constexpr int16_t kinboxDeleting = 2;
    static constexpr int16_t kinboxChecking = 3;
    static constexpr int16_t kinboxIdle = 4;

private:
    void PumpQueue();
    // Starts a poll when the inbox is never polled or idle; the call goes into the ring.
    void StartInvitePoll();
    // The authorize call for the ticket bytes, sent at once without a token.
    void SendAuthorize();
    // Queues the session check of the first invitation not checked yet; null when none is left.
    CCpWebRequest *PNextSessionCheck();
    void InboxFetched();
    void InboxLookedUp();
    void InboxSessionChecked();
    void DeliverInvites();
};

CCpWebMgr *PCpWebMgr();
extern CCpWebMgr g_cpwebmgr;

// Guards the cross-play service's requests; any thread, including initialisers that run
// before this file's own.
CStaticLock *PCpWebLock();

// Seconds to wait after that many failures in a row of a cross-play connection: 30 after the
// first and the second, 1.5 times longer after each further one, capped by the online
// configuration's float of that key (300 when it has none).
double DtCpRetry(int64_t cFailure, uint64_t keyMax);

// The environment's name the service's URLs carry: the network's environment when it is 0 to
// 3, else by the product kind.
const char *PszCpEnvironment();
