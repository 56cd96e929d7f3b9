#pragma once

#include "ne/online/httprequest.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CHttpClient;
class CJsonValue;
class CStr;
struct SCpInvite;
struct SPlatformId;

constexpr int kcchCpSessionId = 36;

// Stages of a cross-play call.
enum cpstagek : int32_t
{
    CPSTAGEK_Created = 0,
    CPSTAGEK_Queued = 1,
    CPSTAGEK_Sent = 2,     // handed to the HTTP client
    CPSTAGEK_Finished = 3, // its owner reads the result
};

// The program's code for an answer not in the expected form.
constexpr int32_t kerrCpBadAnswer = int32_t(0x8C000003);
constexpr int32_t kerrCpOtherPlayer = int32_t(0x8C000004);

// One call of the cross-play web service: its HTTP request, which completes on an HTTP worker,
// and the response body. Made by a builder of the cross-play manager; whoever holds it
// deletes it. Main thread, except the completion.
class CCpWebRequest
{
public:
    CCpWebRequest();
    virtual ~CCpWebRequest();
    CCpWebRequest(const CCpWebRequest &) = delete;
    CCpWebRequest &operator=(const CCpWebRequest &) = delete;

    // Hands the request to the cross-play worker of the HTTP client, with the bearer token when
    // there is one. False when the worker refused it; it has then completed as failed.
    bool Send(CHttpClient *phttp, const CStr &strToken);
    // The HTTP client is done with it (any worker thread).
    static void OnCpWebRequestDone(uintptr_t nUser, CHttpRequest *preq);

    bool FIsBusy() const { return m_stage < CPSTAGEK_Finished || m_fWaiting.load(); }
    // Not done with status 200, 201 or 204.
    bool FFailed() const { return m_http.m_state != kHttpDone; }
    int32_t Status() const { return m_http.m_status; }
    int32_t LastError() const { return int32_t(m_http.m_errLast); }

    // Readers of the answer; each takes the response out, so an answer is read once. The code
    // is 0, or 0x8C000003 when the answer is not in the expected form.
    // The bearer token of an authorize answer (a string "token"), with the "iat" and "exp" of
    // its payload (-1 when missing or outside 32 bits). False, with no token, when the answer or
    // the token's payload is not in that form.
    bool FParseToken(int32_t *perr, CStr *pstrToken, int32_t *piat, int32_t *pexp);
    // The "invites" of an invite poll, in order, replacing *pvinvite. False when the answer is
    // not an array of objects with string "sessionid", "online_id" and "from"; what was read
    // before the fault stays in the list.
    bool FParseInvites(int32_t *perr, std::vector<SCpInvite> *pvinvite);
    // playerSessions.sessionId of a created session.
    bool FParseSessionId(int32_t *perr, char (&szSessionId)[kcchCpSessionId + 1]);
    // The session id and its leader's account (the console leader's, else the other one's).
    bool FParseSessionLeader(int32_t *perr, char (&szSessionId)[kcchCpSessionId + 1],
                             uint64_t *paccountLeader);

    // The session id and the 42 bytes of its custom data (the leader's member record).
    bool FParseSessionData(int32_t *perr, char (&szSessionId)[kcchCpSessionId + 1], uint8_t (&abData)[42]);
    // The joined player is us: 0, 0x8C000004 for another player, 0x8C000003 when unreadable.
    int32_t CheckNonTnwPlayer(uint64_t userIdOwn);

    CHttpRequest m_http;
    CHttpMemorySink m_sink;
    std::atomic<bool> m_fWaiting{false};
    uint64_t m_tag = 0;
    int32_t m_stage = CPSTAGEK_Created;

private:
    // The response as JSON; null when it is none. The caller releases it.
    CJsonValue *PTakeJson();
};

// Deletes the held request, if any, and clears the holder.
void DeleteCpWebRequest(CCpWebRequest **ppreq);
