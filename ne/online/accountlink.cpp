#include "ne/online/accountlink.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/boot/platformidentity.h"
#include "ne/core/frameclock.h"
#include "ne/core/json.h"
#include "ne/core/stream.h"
#include "ne/online/httpclient.h"
#include "ne/online/telemetry.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"

#include <cstdlib>
#include <cstring>
#include <string>

// States: -1 reset (nothing happens any more), 0 idle, 1 start (ask for a ticket), 1000 ticket
// requested, 2 ticket ready (authenticate), 3 token ready (read the account), 4 account read,
// 5 and 6 link and deregister done (announce), 1001..1005 a call of that kind in flight; -2, -3
// and -4 (ticket, :auth, :registeredAccount failed) are retried after a second, without limit;
// -5, -6 and -7 (link, registration product, deregister failed) are announced, not retried.

namespace {

constexpr int32_t kStateReset = -1;
constexpr int32_t kStateIdle = 0;
constexpr int32_t kStateStart = 1;
constexpr int32_t kStateTicketReady = 2;
constexpr int32_t kStateTokenReady = 3;
constexpr int32_t kStateAccountRead = 4;
constexpr int32_t kStateLinkDone = 5;
constexpr int32_t kStateDeregisterDone = 6;
constexpr int32_t kStateTicketFailed = -2;
constexpr int32_t kStateAuthFailed = -3;
constexpr int32_t kStateAccountFailed = -4;
constexpr int32_t kStateLinkFailed = -5;
constexpr int32_t kStateProductFailed = -6;
constexpr int32_t kStateDeregisterFailed = -7;
constexpr int32_t kStateTicketRequested = 1000;
constexpr int32_t kStatusReset = -1;
constexpr int32_t kticksRetry = TICKS_PER_SECOND;
constexpr int kiWorkerAccountLink = 2;
constexpr int32_t kcbAnswerMax = 1 << 20; // the service's answers are small JSON objects
constexpr int kcchClientIdMax = 128;
constexpr int32_t kSignalTnwLinkStatusChanged = 258;
constexpr int32_t kenumTnwlnks = 708;
constexpr int32_t kLinkInfoStateNone = 2; // the stored state before any link was known
constexpr char kszChannel[] = "TNWLNK";

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

struct SCall
{
    const char *pszSuffix;
    int32_t method;
};

const SCall *PCall(int32_t kind)
{
    static const SCall s_acall[] = {
        {":auth", kHttpPost},
        {":registrationProduct", kHttpGet},
        {":registeredAccount", kHttpGet},
        {":link", kHttpPost},
        {":deregister", kHttpPost},
    };
    if (kind < kAccountLinkAuth || kind > kAccountLinkDeregister)
        return nullptr;
    return &s_acall[kind - kAccountLinkAuth];
}

qv::IQvSettings *PSettings()
{
    return qv::FServicesCreated() ? qv::GetSettings() : nullptr;
}

CStr StrSetting(const char *pszName)
{
    std::string str;
    if (qv::IQvSettings *psettings = PSettings())
        psettings->GetString(pszName, qv::kSectionRoot, &str);
    return CStr(str.c_str());
}

// The value at the path of member names, or the empty value.
const CJsonValue *PJsonAt(const CJsonValue *pjson, std::initializer_list<const char *> lpszPath)
{
    for (const char *pszName : lpszPath)
        pjson = CJsonValue::PMember(pjson, pszName, &s_jsonEmpty);
    return pjson;
}

// A string member's text; empty for anything else.
CStr StrJsonAt(const CJsonValue *pjson, std::initializer_list<const char *> lpszPath)
{
    const CJsonValue *pjsonText = PJsonAt(pjson, lpszPath);
    return pjsonText->m_jsonk == JSONK_String ? pjsonText->m_str : CStr();
}

// true 1, false 2, anything else (a string "true" too) 0.
uint32_t IsChildAt(const CJsonValue *pjson, std::initializer_list<const char *> lpszPath)
{
    const CJsonValue *pjsonFlag = PJsonAt(pjson, lpszPath);
    if (pjsonFlag->m_jsonk != JSONK_Bool)
        return 0;
    return pjsonFlag->m_f ? 1 : 2;
}

// Decimal, "0x" hexadecimal or leading-zero octal; 0 when the text is not a number.
uint64_t OriginIdValue(const CStr &strOriginId)
{
    const char *psz = strOriginId.Psz();
    char *pchEnd = nullptr;
    const unsigned long long n = std::strtoull(psz, &pchEnd, 0);
    return (pchEnd == psz || *pchEnd != '\0') ? 0 : uint64_t(n);
}

bool FSameId(const CStr &strA, const CStr &strB)
{
    return CompareSzNoCase(strA.Psz(), strB.Psz()) == 0;
}

} // namespace

CAccountLink::CAccountLink() : m_tickLastRequest(TICK_NEVER), m_phttp(PHttpClient())
{
    m_sink.m_cbMax = kcbAnswerMax;
}

CAccountLink::~CAccountLink()
{
    if (m_fInFlight && m_phttp)
        m_phttp->Cancel(m_req.m_id);
    WaitForCall();
}

CAccountLink *PAccountLink()
{
    static CAccountLink s_accountlink;
    return &s_accountlink;
}

void CAccountLink::SetState(int32_t state)
{
    m_prevState = m_state;
    m_state = state;
}

bool CAccountLink::FRequestIdle() const
{
    return !m_fInFlight;
}

void CAccountLink::Init()
{
    m_strServiceUrl = StrSetting(kszAccountLinkUrlSetting);
    m_strPlatformCode = StrSetting(kszAccountLinkPlatformSetting);
    m_strCredential = StrSetting(kszAccountLinkCredentialSetting);
    SetState(kStateStart);
}

void CAccountLink::Update()
{
    if (m_fInFlight) {
        int32_t stateAnswer = kHttpIdle;
        int32_t statusAnswer = -1;
        {
            std::lock_guard<std::mutex> lock(m_mutexCall);
            if (!m_fAnswered)
                return;
            stateAnswer = m_stateAnswer;
            statusAnswer = m_statusAnswer;
        }
        // Taking the answer is this tick's step.
        OnResponse(stateAnswer, statusAnswer);
    } else {
        const bool fRetryDue = TickNow() - m_tickLastRequest >= kticksRetry;
        switch (m_state) {
        case kStateStart:
        case kStateTicketFailed:
            if (m_state == kStateTicketFailed && !fRetryDue)
                break;
            m_strTicketHex = CStr();
            SetState(kStateTicketRequested);
            m_tickLastRequest = TickNow();
            if (!RequestPlatformSessionTicket([this](const uint8_t *pbTicket, uint32_t cbTicket, bool fOk) {
                    OnSessionTicket(pbTicket, cbTicket, fOk);
                }))
                SetState(kStateTicketFailed);
            break;
        case kStateTicketReady:
        case kStateAuthFailed:
            if (m_state == kStateAuthFailed && !fRetryDue)
                break;
            // Without its address and credential the service cannot be asked.
            if (m_strTicketHex.FEmpty() || m_strServiceUrl.FEmpty() || m_strCredential.FEmpty())
                break;
            m_strToken = CStr();
            SetState(kAccountLinkAuth);
            SendRequest(kAccountLinkAuth, m_strTicketHex);
            break;
        case kStateTokenReady:
        case kStateAccountFailed:
            if (m_state == kStateAccountFailed && !fRetryDue)
                break;
            if (m_strToken.FEmpty())
                break;
            SetState(kAccountLinkRegisteredAccount);
            SendRequest(kAccountLinkRegisteredAccount, CStr());
            break;
        case kStateAccountRead:
            SetState(kStateIdle);
            break;
        case kStateLinkDone:
        case kStateLinkFailed:
        case kStateProductFailed:
        case kStateDeregisterFailed:
        case kStateDeregisterDone: {
            CSignalArgs args;
            args.args[args.count++].AssignEnum(kenumTnwlnks, m_status);
            FireSignal(&g_signalhub, kSignalTnwLinkStatusChanged, &args);
            args.Release();
            // After a deregister the object authenticates again with the same ticket.
            SetState(m_state == kStateDeregisterDone ? kStateTicketReady : kStateIdle);
            break;
        }
        default:
            break;
        }
    }
    if (!m_vreport.empty()) {
        std::vector<SLinkReport> vreport;
        vreport.swap(m_vreport);
        for (const SLinkReport &report : vreport)
            PGameTelemetry()->LogAccountLink(report.action, report.strAccountId, report.strOriginId);
    }
}

void CAccountLink::OnSessionTicket(const uint8_t *pbTicket, uint32_t cbTicket, bool fOk)
{
    if (m_state == kStateReset)
        return;
    if (!fOk || !pbTicket) {
        SetState(kStateTicketFailed);
        return;
    }
    static const char s_szHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(size_t(cbTicket) * 2);
    for (uint32_t ib = 0; ib < cbTicket; ++ib) {
        hex += s_szHex[pbTicket[ib] >> 4];
        hex += s_szHex[pbTicket[ib] & 0xF];
    }
    m_strTicketHex = CStr(hex.c_str(), uint64_t(hex.size()));
    SetState(kStateTicketReady);
}

void CAccountLink::RequestRegistrationProduct(void *pvUser, PfnAccountLinkProduct pfn)
{
    if (!FRequestIdle() || m_strToken.FEmpty() || m_state == kStateReset)
        return;
    m_pfnProduct = pfn;
    m_pvProductUser = pvUser;
    SetState(kAccountLinkRegistrationProduct);
    SendRequest(kAccountLinkRegistrationProduct, CStr());
}

void CAccountLink::Link(const char *pszAuthCode)
{
    if (!FRequestIdle() || m_strToken.FEmpty() || m_state == kStateReset)
        return;
    SetState(kAccountLinkLink);
    SendRequest(kAccountLinkLink, CStr(pszAuthCode ? pszAuthCode : ""));
}

void CAccountLink::Unlink()
{
    if (!FRequestIdle() || m_strToken.FEmpty() || m_state == kStateReset || m_strAccountId.FEmpty())
        return;
    SetState(kAccountLinkDeregister);
    SendRequest(kAccountLinkDeregister, m_strAccountId);
}

void CAccountLink::SendRequest(int32_t kind, const CStr &strText)
{
    const SCall *pcall = PCall(kind);
    m_req.Clear();
    m_req.m_method = pcall->method;
    CStr strUrl = m_strServiceUrl;
    strUrl.AppendSz(pcall->pszSuffix);
    m_req.m_strUrl = strUrl;
    if (pcall->method == kHttpPost) {
        CAryOutStream stream(&m_req.m_arybBody);
        CJsonWriter writer(&stream);
        writer.BeginObject();
        switch (kind) {
        case kAccountLinkAuth:
            writer.WriteKeyString("platform", "STEAM");
            writer.WriteKeyCStr("code", strText);
            break;
        case kAccountLinkLink:
            writer.WriteKeyCStr("platform", m_strPlatformCode);
            writer.WriteKeyCStr("code", strText);
            break;
        default:
            writer.WriteKeyCStr("accountId", strText);
            break;
        }
        writer.EndObject();
    }
    CStr strAuthorization("Bearer ");
    strAuthorization.AppendSz(kind == kAccountLinkAuth ? m_strCredential.Psz() : m_strToken.Psz());
    m_req.m_vheaderRequest.push_back({CStr("Content-Type"), CStr("application/json")});
    m_req.m_vheaderRequest.push_back({CStr("Authorization"), strAuthorization});
    m_sink.m_aryb.m_c = 0;
    m_req.m_psink = &m_sink;
    m_req.m_pfnDone = &CAccountLink::OnRequestDone;
    m_req.m_nUser = reinterpret_cast<uintptr_t>(this);
    {
        std::lock_guard<std::mutex> lock(m_mutexCall);
        m_fInFlight = true;
        m_fAnswered = false;
    }
    // A request that cannot be queued completes at once as failed, through the same hand-over.
    if (m_phttp)
        m_phttp->Enqueue(kiWorkerAccountLink, &m_req);
    else
        OnRequestDone(m_req.m_nUser, &m_req);
    m_tickLastRequest = TickNow();
}

void CAccountLink::OnRequestDone(uintptr_t nUser, CHttpRequest *preq)
{
    auto *plink = reinterpret_cast<CAccountLink *>(nUser);
    std::lock_guard<std::mutex> lock(plink->m_mutexCall);
    plink->m_stateAnswer = preq->m_state == kHttpIdle ? kHttpFailed : preq->m_state;
    plink->m_statusAnswer = preq->m_status;
    plink->m_fAnswered = true;
    plink->m_cvCall.notify_all();
}

void CAccountLink::WaitForCall()
{
    std::unique_lock<std::mutex> lock(m_mutexCall);
    m_cvCall.wait(lock, [this] { return !m_fInFlight || m_fAnswered; });
}

void CAccountLink::OnResponse(int32_t stateRequest, int32_t statusHttp)
{
    const bool fDone = stateRequest == kHttpDone;
    const int32_t kind = m_state;
    if (!fDone && !(kind == kAccountLinkRegisteredAccount && statusHttp == 404))
        qv::LogChannel(kszChannel, "ERROR reqk %d %d", kind, statusHttp);

    CJsonValue *pjson = nullptr;
    bool fParsed = false;
    auto parse = [&] {
        CJsonValue::ParseText(uint64_t(m_sink.m_aryb.C()), reinterpret_cast<const char *>(m_sink.m_aryb.m_pv),
                              &pjson);
        fParsed = pjson && pjson->m_jsonk != JSONK_Error && pjson->m_jsonk != JSONK_Empty;
        if (!fParsed)
            qv::LogChannel(kszChannel, "ERROR reqk %d parse failed", kind);
        return fParsed;
    };
    bool fCallFinished = false;
    auto finishCall = [&] {
        fCallFinished = true;
        m_req.Clear();
        m_sink.m_aryb.m_c = 0;
        std::lock_guard<std::mutex> lock(m_mutexCall);
        m_fInFlight = false;
        m_fAnswered = false;
    };

    switch (kind) {
    case kAccountLinkAuth:
        if (fDone) {
            // An answer without a token would leave the flow waiting for one: count it as failed.
            if (parse() && !StrJsonAt(pjson, {"token"}).FEmpty()) {
                m_strToken = StrJsonAt(pjson, {"token"});
                SetState(kStateTokenReady);
                PGameTelemetry()->SetAuthState(1);
            } else {
                SetState(kStateAuthFailed);
            }
        } else if (statusHttp == 400) {
            finishCall();
            Shutdown();
            PGameTelemetry()->SetAuthState(2);
        } else {
            m_prevState = kAccountLinkAuth;
            m_state = kStateAuthFailed;
        }
        break;
    case kAccountLinkRegistrationProduct:
        if (fDone && parse()) {
            char szClientId[kcchClientIdMax + 1] = {};
            std::strncpy(szClientId, StrJsonAt(pjson, {"clientId"}).Psz(), kcchClientIdMax);
            const CStr strScope = StrJsonAt(pjson, {"scope"});
            SetState(kStateIdle);
            finishCall();
            PfnAccountLinkProduct pfn = m_pfnProduct;
            void *pvUser = m_pvProductUser;
            m_pfnProduct = nullptr;
            m_pvProductUser = nullptr;
            if (pfn)
                pfn(pvUser, szClientId, strScope);
        } else {
            m_prevState = kAccountLinkRegistrationProduct;
            m_state = kStateProductFailed;
        }
        break;
    case kAccountLinkRegisteredAccount:
        if (fDone) {
            if (parse()) {
                m_strAccountId = StrJsonAt(pjson, {"id"});
                m_strOriginId = StrJsonAt(pjson, {"origin", "id"});
                m_originIdValue = OriginIdValue(m_strOriginId);
                m_strSigninId = StrJsonAt(pjson, {"origin", "attributes", "signin_id"});
                m_strDisplayName = StrJsonAt(pjson, {"displayName"});
            }
            m_status = kTnwlnksLinked;
            SetState(kStateAccountRead);
            m_isChild = fParsed ? IsChildAt(pjson, {"origin", "attributes", "is_child"}) : 0;
            StoreLinkInfo(0, m_isChild);
        } else {
            m_prevState = kAccountLinkRegisteredAccount;
            m_isChild = 0;
            if (statusHttp == 404) {
                m_status = kTnwlnksUnlinked;
                m_state = kStateAccountRead;
                StoreLinkInfo(1, 0);
            } else {
                m_status = kTnwlnksLinkUnknown;
                m_state = kStateAccountFailed;
            }
        }
        break;
    case kAccountLinkLink:
        m_prevState = kAccountLinkLink;
        if (fDone) {
            m_status = kTnwlnksLinked;
            m_state = kStateLinkDone;
            if (parse()) {
                m_isChild = IsChildAt(pjson, {"account", "origin", "attributes", "is_child"});
                m_strAccountId = StrJsonAt(pjson, {"account", "id"});
                m_strOriginId = StrJsonAt(pjson, {"account", "origin", "id"});
                m_originIdValue = OriginIdValue(m_strOriginId);
                m_strSigninId = StrJsonAt(pjson, {"account", "origin", "attributes", "signin_id"});
                m_strDisplayName = StrJsonAt(pjson, {"account", "displayName"});
            } else {
                m_isChild = 0;
            }
            StoreLinkInfo(0, m_isChild);
        } else {
            m_state = kStateLinkFailed;
        }
        break;
    case kAccountLinkDeregister:
        m_prevState = kAccountLinkDeregister;
        if (fDone) {
            m_status = kTnwlnksUnlinked;
            m_state = kStateDeregisterDone;
            StoreLinkInfo(1, m_isChild);
            m_isChild = 0;
            m_originIdValue = 0;
            m_strSigninId = CStr();
            m_strDisplayName = CStr();
        } else {
            m_state = kStateDeregisterFailed;
        }
        break;
    default:
        qv::LogChannel(kszChannel, "ERROR unexpected reqk %d", kind);
        break;
    }
    ReleaseJsonValue(&pjson);
    if (!fCallFinished)
        finishCall();
}

void CAccountLink::StoreLinkInfo(int32_t action, uint32_t isChild)
{
    qv::IQvSettings *psettings = PSettings();
    if (!psettings)
        return;
    int32_t stateStored = kLinkInfoStateNone;
    psettings->GetInt(kszLinkInfoStateSetting, qv::kSectionRoot, &stateStored);
    std::string strOriginStored, strAccountStored;
    psettings->GetString(kszLinkInfoOriginIdSetting, qv::kSectionRoot, &strOriginStored);
    psettings->GetString(kszLinkInfoAccountIdSetting, qv::kSectionRoot, &strAccountStored);
    SLinkReport report{action, m_strAccountId, m_strOriginId};
    if (stateStored == action && FSameId(CStr(strAccountStored.c_str()), report.strAccountId) &&
        FSameId(CStr(strOriginStored.c_str()), report.strOriginId))
        return;
    auto write = [&] {
        psettings->SetInt(kszLinkInfoStateSetting, qv::kSectionRoot, report.action);
        psettings->SetString(kszLinkInfoOriginIdSetting, qv::kSectionRoot, report.strOriginId.Psz());
        psettings->SetString(kszLinkInfoAccountIdSetting, qv::kSectionRoot, report.strAccountId.Psz());
    };
    if ((stateStored == 0 && isChild == 0) || isChild == 2) {
        // An unlink reports the account that was linked.
        if (action == 1) {
            report.strAccountId = CStr(strAccountStored.c_str());
            report.strOriginId = CStr(strOriginStored.c_str());
        }
        write();
        m_vreport.push_back(report);
    } else if (stateStored != kLinkInfoStateNone || !strOriginStored.empty() || !strAccountStored.empty()) {
        write();
    }
}

void CAccountLink::Shutdown()
{
    // The request record must be free before it is cleared: a call in flight is stopped and
    // its completion awaited.
    if (m_fInFlight) {
        bool fAnswered = false;
        {
            std::lock_guard<std::mutex> lock(m_mutexCall);
            fAnswered = m_fAnswered;
        }
        if (!fAnswered && m_phttp)
            m_phttp->Cancel(m_req.m_id);
        WaitForCall();
        std::lock_guard<std::mutex> lock(m_mutexCall);
        m_fInFlight = false;
        m_fAnswered = false;
    }
    m_req.Clear();
    m_sink.m_aryb.m_c = 0;
    m_strTicketHex = CStr();
    m_strToken = CStr();
    m_strAccountId = CStr();
    m_strOriginId = CStr();
    m_strSigninId = CStr();
    m_strDisplayName = CStr();
    m_originIdValue = 0;
    m_isChild = 0;
    if (m_state != kStateReset)
        CancelPlatformSessionTicket();
    SetState(kStateReset);
    m_pfnProduct = nullptr;
    m_pvProductUser = nullptr;
    m_status = kStatusReset;
}
