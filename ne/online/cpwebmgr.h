#pragma once

#include "ne/core/str.h"

#include <cstdint>

class CCpWebRequest;
class CHttpClient;
class CStaticLock;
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

    // Builders of the session calls; each returns a new call at its first stage.
    CCpWebRequest *PCreateSession(int32_t cPlayerMax, const char *const *apszName, const CStr &strCustomData);
    CCpWebRequest *PUpdateSession(const char *pszSessionId, const CStr &strCustomData);
    CCpWebRequest *PGetSession(const char *pszSessionId);
    CCpWebRequest *PLeaveSession(const char *pszSessionId);
    CCpWebRequest *PJoinSession(const char *pszSessionId);
    CCpWebRequest *PSetLeader(const char *pszSessionId, const SPlatformId &idLeader, int8_t slot);
    // Invites one account into the session; the account id is also the call's tag.
    CCpWebRequest *PSendInvite(const char *pszSessionId, uint64_t accountInvited);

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

private:
    void PumpQueue();
};

CCpWebMgr *PCpWebMgr();
extern CCpWebMgr g_cpwebmgr;

// Guards the cross-play service's requests; any thread, including initialisers that run
// before this file's own.
CStaticLock *PCpWebLock();

// The environment's name the service's URLs carry: the network's environment when it is 0 to
// 3, else by the product kind.
const char *PszCpEnvironment();
