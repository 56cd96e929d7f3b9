#pragma once

#include "ne/core/str.h"
#include "ne/online/httprequest.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CHttpClient;

// Request kinds of the link service; while one is in flight the state equals its kind.
constexpr int32_t kAccountLinkAuth = 1001;
constexpr int32_t kAccountLinkRegistrationProduct = 1002;
constexpr int32_t kAccountLinkRegisteredAccount = 1003;
constexpr int32_t kAccountLinkLink = 1004;
constexpr int32_t kAccountLinkDeregister = 1005;

// Link status (TNWLNKS).
constexpr int32_t kTnwlnksLinked = 0;
constexpr int32_t kTnwlnksUnlinked = 1;
constexpr int32_t kTnwlnksLinkUnknown = 2;

// Settings of the link service. The credential is a secret: it is only ever sent to the
// service, never logged.
constexpr char kszAccountLinkUrlSetting[] = "AccountLinkServiceUrl";
constexpr char kszAccountLinkPlatformSetting[] = "AccountLinkPlatformCode";
constexpr char kszAccountLinkCredentialSetting[] = "AccountLinkCredential";
// The last known link, in the platform settings.
constexpr char kszLinkInfoStateSetting[] = "TNWLinkInfo_State";
constexpr char kszLinkInfoOriginIdSetting[] = "TNWLinkInfo_Id_A";
constexpr char kszLinkInfoAccountIdSetting[] = "TNWLinkInfo_Id_B";

// The registration product's answer: the client id (at most 128 characters) and the scope.
using PfnAccountLinkProduct = void (*)(void *pvUser, const char *pszClientId, const CStr &strScope);

// The link between the player's Steam account and an account on the console maker's
// network. It exists only while the Steam service is initialised: it proves the Steam identity
// with a web-API ticket, obtains an access token from the link service, reads the linked
// account, and on request links or unlinks one. Calls go to HTTP worker 2; their answers are
// taken on the main thread in the next Update, so every field is the main thread's.
class CAccountLink
{
public:
    CAccountLink();
    // Waits for a call still in flight.
    ~CAccountLink();
    CAccountLink(const CAccountLink &) = delete;
    CAccountLink &operator=(const CAccountLink &) = delete;

    // Start-up phase 2, only with Steam: reads the service's settings; state 1.
    void Init();
    // Once per frame, only with Steam: at most one step per tick.
    void Update();
    // At shutdown, only with Steam: stops a call in flight, gives the ticket back and resets;
    // nothing happens after.
    void Shutdown();
    // The ticket's answer, on the main thread.
    void OnSessionTicket(const uint8_t *pbTicket, uint32_t cbTicket, bool fOk);

    // Each acts only when no call is in flight, a token is held and the object is not reset
    // (Unlink also needs a linked account id); otherwise nothing happens and no callback runs.
    void RequestRegistrationProduct(void *pvUser, PfnAccountLinkProduct pfn);
    void Link(const char *pszAuthCode);
    void Unlink();

    bool FRequestIdle() const;

    int32_t m_prevState = 0;
    int32_t m_state = 0;  // see the state table in the source
    int32_t m_status = 0; // TNWLNKS; -1 after a reset
    int32_t m_tickLastRequest; // game ticks
    CStr m_strTicketHex;       // the ticket as upper-case hexadecimal text
    CStr m_strToken;
    CStr m_strAccountId;
    CStr m_strOriginId;
    uint64_t m_originIdValue = 0;
    uint32_t m_isChild = 0; // 0 not known, 1 child account, 2 not a child
    CStr m_strSigninId;
    CStr m_strDisplayName;

    // The service: base URL (each call adds its suffix), link platform code and credential.
    CStr m_strServiceUrl;
    CStr m_strPlatformCode;
    CStr m_strCredential;
    CHttpClient *m_phttp; // the program's client by default

    struct SLinkReport
    {
        int32_t action; // 0 link, 1 unlink
        CStr strAccountId;
        CStr strOriginId;
    };

private:
    void SetState(int32_t state);
    // Starts a call of the kind; the body text is the ticket, the code or the account id.
    void SendRequest(int32_t kind, const CStr &strText);
    static void OnRequestDone(uintptr_t nUser, CHttpRequest *preq);
    // The answer of the call in flight, taken on the main thread.
    void OnResponse(int32_t stateRequest, int32_t statusHttp);
    void StoreLinkInfo(int32_t action, uint32_t isChild);
    // Waits until the call in flight (if any) has completed.
    void WaitForCall();

    CHttpRequest m_req;
    CHttpMemorySink m_sink;
    PfnAccountLinkProduct m_pfnProduct = nullptr;
    void *m_pvProductUser = nullptr;
    std::vector<SLinkReport> m_vreport; // link changes waiting to be reported to telemetry

    // The hand-over from worker 2.
    std::mutex m_mutexCall;
    std::condition_variable m_cvCall;
    bool m_fInFlight = false; // from SendRequest until the answer is taken
    bool m_fAnswered = false; // the worker completed the call
    int32_t m_stateAnswer = kHttpIdle;
    int32_t m_statusAnswer = -1;
};

CAccountLink *PAccountLink();
