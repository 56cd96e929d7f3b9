#include "ne/online/cpwebmgr.h"

#include "extern/qvapp/Src/qvepic.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/boot/platformidentity.h"
#include "ne/boot/platforminvite.h"
#include "ne/coop/netsession.h"
#include "ne/coop/platformidtext.h"
#include "ne/core/base64.h"
#include "ne/core/hashname.h"
#include "ne/core/identity.h"
#include "ne/core/json.h"
#include "ne/core/platform_time.h"
#include "ne/core/staticlock.h"
#include "ne/core/stream.h"
#include "ne/online/cpinvite.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/httpclient.h"
#include "ne/online/netconfig.h"
#include "ne/online/platformidentity.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqwebworker.h"
#include "ne/script/variant.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

CStaticLock s_lockCpWeb;

constexpr int kcSessionNameLanguage = 30; // the session names leave out the table's last language

const char *const s_apszEnvironment[] = {"cv-int", "prod-qa", "wq", "unknown"};

// The service's language codes, by engine language; the table's last language has none.
const char *const s_apszSessionLanguage[kcSessionNameLanguage] = {
    "ja-JP",   "en-US",   "fr-FR", "es-ES", "de-DE", "it-IT", "nl-NL", "pt-PT", "ru-RU", "ko-KR",
    "zh-Hant", "zh-Hans", "fi-FI", "sv-SE", "da-DK", "no-NO", "pl-PL", "pt-BR", "en-GB", "tr-TR",
    "es-419",  "ar-AE",   "fr-CA", "cs-CZ", "hu-HU", "el-GR", "ro-RO", "th-TH", "vi-VN", "id-ID",
};

const char *PszSessionLanguage(int language)
{
    return language >= 0 && language < kcSessionNameLanguage ? s_apszSessionLanguage[language] : "hr-HR";
}

CStr StrDecimal(uint64_t n)
{
    char sz[24];
    std::snprintf(sz, sizeof(sz), "%" PRIu64, n);
    return CStr(sz);
}

// The player's own user id on the maker's network.
CStr StrOwnUserId()
{
    return StrDecimal(PTnwNet()->m_accountId);
}

constexpr double kdtRetryFirst = 30.0;       // seconds after the first failure
constexpr double kRetryGrowth = 1.5;         // each further failure waits this much longer
constexpr float kdtRetryMaxDefault = 300.0f; // seconds

// Seconds since 1970 on the wall clock.
int64_t WallSecondsNow()
{
    const uint64_t ns = CFrameClock::s_links.pfnWallClockNs ? CFrameClock::s_links.pfnWallClockNs()
                                                            : ksd::Platform::WallClockNs();
    return int64_t(ns / 1000000000ull);
}

int32_t GameTickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

// The Epic store service when it runs; absent in this build unless a test provides one.
qv::IQvEpic *PEpicAvailable()
{
    qv::IQvEpic *pepic = qv::GetEpic();
    return pepic && pepic->FIsInitialized() ? pepic : nullptr;
}

// Zeroes a secret's bytes before they are given up, so no copy lingers in freed memory.
void WipeBytes(std::vector<uint8_t> *pvb)
{
    volatile uint8_t *pb = pvb->data();
    for (size_t ib = 0; ib < pvb->size(); ++ib)
        pb[ib] = 0;
    pvb->clear();
}

void WipeSecret(CStr *pstr)
{
    if (pstr->FEmpty())
        return;
    if (pstr->CRef() == 1) {
        volatile char *pch = pstr->PchMakeUnique();
        for (int ich = 0; pch[ich]; ++ich)
            pch[ich] = 0;
    }
    *pstr = CStr();
}

CCpWebRequest *PNewCall(int32_t method, const CStr &strUrl)
{
    CCpWebRequest *preq = new CCpWebRequest;
    preq->m_http.m_method = method;
    preq->m_http.m_strUrl = strUrl;
    return preq;
}

// A call's JSON body, which always starts with the player's own user id.
struct SCallBody
{
    SCallBody()
    {
        writer.BeginObject();
        writer.WriteKeyCStr("non_tnw_userid", StrOwnUserId());
    }
    // The body goes to the call, with the header that says it is JSON.
    void Finish(CCpWebRequest *preq)
    {
        writer.EndObject();
        preq->m_http.m_arybBody.AppendBytes(aryb.C(), aryb.m_pv);
        preq->m_http.m_vheaderRequest.push_back({CStr("Content-Type"), CStr("application/json")});
    }

    CAry<uint8_t> aryb{MEMK_Network};
    CAryOutStream stream{&aryb};
    CJsonWriter writer{&stream};
};

} // namespace

CCpWebMgr g_cpwebmgr;

CCpWebMgr *PCpWebMgr()
{
    return &g_cpwebmgr;
}

CStaticLock *PCpWebLock()
{
    return &s_lockCpWeb;
}

const char *PszCpEnvironment()
{
    int32_t environment = PTnwNet()->m_environmentCopy;
    if (environment < 0 || environment > 3)
        environment = g_gametextlanguage.m_productKind != 0 ? 2 : 0;
    return s_apszEnvironment[environment];
}

CCpWebMgr::CCpWebMgr() : m_phttp(PHttpClient()) {}

CCpWebMgr::~CCpWebMgr()
{
    // Calls still queued belong to their holders, which are gone at exit too.
    DeleteCpWebRequest(&m_preqAuth);
    for (CCpWebRequest **ppreq : {&m_preqInvitesGet, &m_preqInvitesDelete, &m_preqSessionGet})
        DeleteCpWebRequest(ppreq);
    WipeSecret(&m_strToken);
    WipeSecret(&m_strLastEpicToken);
    WipeBytes(&m_vbTicket);
}

CStr CCpWebMgr::StrServiceRoot() const
{
    CCpWebMgr *pself = const_cast<CCpWebMgr *>(this);
    if (!m_fBaseUrlRead && m_strBaseUrl.FEmpty() && qv::FServicesCreated()) {
        std::string str;
        if (qv::IQvSettings *psettings = qv::GetSettings())
            psettings->GetString("CrossPlayServiceUrl", qv::kSectionRoot, &str);
        pself->m_strBaseUrl = CStr(str.c_str());
        pself->m_fBaseUrlRead = true;
    }
    CStr strRoot = m_strBaseUrl;
    strRoot.AppendSz("api");
    return strRoot;
}

CStr CCpWebMgr::StrServiceUrl(const char *pszPath) const
{
    CStr strUrl = StrServiceRoot();
    strUrl.AppendSz(pszPath);
    strUrl.AppendSz("?env=");
    strUrl.AppendSz(PszCpEnvironment());
    return strUrl;
}

void CCpWebMgr::Enqueue(CCpWebRequest *preq)
{
    if (m_cQueue >= kcCpWebQueue) {
        preq->m_http.m_state = kHttpFailed;
        preq->m_stage = CPSTAGEK_Finished;
        return;
    }
    preq->m_stage = CPSTAGEK_Queued;
    m_apreqQueue[(m_iQueueHead + m_cQueue) % kcCpWebQueue] = preq;
    ++m_cQueue;
}

void CCpWebMgr::Update()
{
    const bool fNoToken = m_strToken.FEmpty();
    UpdateInvites();
    // Authorization waits for the player's account on the maker's network, which stays unknown
    // without its SDK; queued calls go out with whatever token there is.
    UpdateAuth();
    if (fNoToken && !m_strToken.FEmpty())
        StartInvitePoll();
    PumpQueue();
}

void CCpWebMgr::UpdateAuth()
{
    const bool fAccountReady = PTnwNet()->m_fAccountReady;
    qv::IQvEpic *pepicAvailable = PEpicAvailable();

    // A new Epic token asks for a new authorization at once.
    CStr strEpicToken;
    if (pepicAvailable && pepicAvailable->FIsLoggedIn())
        strEpicToken = CStr(pepicAvailable->StrAccessToken().c_str());
    const bool fEpicTokenChanged =
        !strEpicToken.FEmpty() && strcasecmp(strEpicToken.Psz(), m_strLastEpicToken.Psz()) != 0;

    if (fAccountReady && (m_tokenExpiry != -1 || fEpicTokenChanged)) {
        // The old token stays in use until a new one arrives.
        if (WallSecondsNow() >= m_tokenExpiry || fEpicTokenChanged) {
            m_tokenExpiry = -1;
            m_fNeedAuth = true;
            m_authRetryAt = TICK_NEVER;
        }
    }
    if (m_authRetryAt != TICK_NEVER && GameTickNow() > m_authRetryAt) {
        m_fNeedAuth = true;
        m_authRetryAt = TICK_NEVER;
    }

    const bool fEpicReady = !pepicAvailable || pepicAvailable->FIsLoggedIn();
    if (fAccountReady && fEpicReady && !m_preqAuth && m_fNeedAuth) {
        m_fNeedAuth = false;
        if (FSteamInitialized()) {
            // The Steam service sends at most one such request per 120 s; within that time it
            // answers with its last ticket, possibly at once.
            RequestPlatformEncryptedTicket([this](const uint8_t *pbTicket, uint32_t cbTicket, bool fOk) {
                OnSteamAppTicket(pbTicket, cbTicket, fOk);
            });
        } else if (pepicAvailable) {
            WipeBytes(&m_vbTicket);
            m_vbTicket.assign(strEpicToken.Psz(), strEpicToken.Psz() + strEpicToken.Cch());
            SendAuthorize();
            WipeSecret(&m_strLastEpicToken);
            m_strLastEpicToken = strEpicToken;
        }
    }
    WipeSecret(&strEpicToken);

    if (m_preqAuth && !m_preqAuth->m_fWaiting) {
        m_authRetryAt = TICK_NEVER;
        CStr strToken;
        int32_t err = 0;
        int32_t iat = -1;
        int32_t exp = -1;
        if (!m_preqAuth->FFailed() && m_preqAuth->FParseToken(&err, &strToken, &iat, &exp)) {
            m_cAuthFailure = 0;
            m_tokenExpiry = iat != -1 && exp != -1 ? WallSecondsNow() + (int64_t(exp) - int64_t(iat)) : -1;
            WipeSecret(&m_strToken);
            m_strToken = strToken;
        } else {
            ++m_cAuthFailure;
            static const uint64_t s_keyMaxRetry = uint64_t(HashName("auth_token_max_retry"));
            const double dt = DtCpRetry(m_cAuthFailure, s_keyMaxRetry);
            const double tick = std::trunc(double(GameTickNow()) + dt * TICKS_PER_SECOND + 0.5);
            m_authRetryAt =
                tick == tick ? int32_t(std::clamp(tick, double(INT32_MIN), double(INT32_MAX))) : TICK_NEVER;
        }
        DeleteCpWebRequest(&m_preqAuth);
    }
}

void CCpWebMgr::OnSteamAppTicket(const uint8_t *pbTicket, uint32_t cbTicket, bool fOk)
{
    // A failed ticket leaves no retry behind: a later cause asks again. A ticket that finds an
    // authorize call already in flight is not needed.
    if (!fOk || !pbTicket || m_preqAuth)
        return;
    WipeBytes(&m_vbTicket);
    m_vbTicket.assign(pbTicket, pbTicket + cbTicket);
    SendAuthorize();
}

void CCpWebMgr::SendAuthorize()
{
    m_preqAuth = PAuthorize(m_vbTicket.data(), int(m_vbTicket.size()));
    if (!m_preqAuth)
        return;
    m_preqAuth->m_stage = CPSTAGEK_Sent;
    m_preqAuth->Send(m_phttp, CStr());
}

void CCpWebMgr::StartInvitePoll()
{
    if (m_inboxState != kinboxNever && m_inboxState != kinboxIdle)
        return;
    m_preqInvitesGet = PGetInvites();
    Enqueue(m_preqInvitesGet);
    m_inboxState = kinboxFetching;
}

void CCpWebMgr::PumpQueue()
{
    if (!m_preqCur) {
        if (m_cQueue == 0)
            return;
        m_preqCur = m_apreqQueue[m_iQueueHead];
        m_apreqQueue[m_iQueueHead] = nullptr;
        m_iQueueHead = (m_iQueueHead + 1) % kcCpWebQueue;
        --m_cQueue;
        if (!m_preqCur)
            return;
    }
    if (m_preqCur->m_stage == CPSTAGEK_Queued) {
        if (m_preqAuth)
            return;
        m_preqCur->Send(m_phttp, m_strToken);
        m_preqCur->m_stage = CPSTAGEK_Sent;
    }
    if (m_preqCur->m_stage == CPSTAGEK_Sent && !m_preqCur->m_fWaiting) {
        if (m_preqCur->Status() == 401)
            m_fNeedAuth = true;
        m_preqCur->m_stage = CPSTAGEK_Finished;
        m_preqCur = nullptr;
    }
}

CCpWebRequest *CCpWebMgr::PAuthorize(const uint8_t *pbTicket, int cbTicket)
{
    const char *pszLoginType = FSteamInitialized() ? "steam" : PEpicAvailable() ? "epic" : nullptr;
    if (!pszLoginType)
        return nullptr;
    CCpWebRequest *preq = PNewCall(kHttpPost, StrServiceUrl("/v1/authorize"));
    std::vector<char> vchTicket(size_t(cbTicket + 2) / 3 * 4 + 1);
    const int cchTicket = Base64Encode(cbTicket, pbTicket, int(vchTicket.size()), vchTicket.data(), true);
    char szIdentity[80];
    FormatPlatformIdentity(g_localPlatformIdentity, szIdentity, sizeof(szIdentity));
    const char *pszColon = std::strrchr(szIdentity, ':');

    CAry<uint8_t> aryb{MEMK_Network};
    CAryOutStream stream{&aryb};
    CJsonWriter writer{&stream};
    writer.BeginObject();
    writer.WriteKeyString("logintype", pszLoginType);
    writer.WriteKeyCStr("ticket", CStr(vchTicket.data(), uint64_t(std::max(cchTicket, 0))));
    writer.WriteKeyString("userid", pszColon ? pszColon + 1 : szIdentity);
    writer.WriteKeyCStr("online_id", PTnwNet()->m_strOnlineId);
    writer.EndObject();
    preq->m_http.m_arybBody.AppendBytes(aryb.C(), aryb.m_pv);
    preq->m_http.m_vheaderRequest.push_back({CStr("Content-Type"), CStr("application/json")});
    // The body carries the ticket: wipe the writer's copy.
    std::memset(aryb.m_pv, 0, size_t(aryb.C()));
    std::memset(vchTicket.data(), 0, vchTicket.size());
    return preq;
}

CCpWebRequest *CCpWebMgr::PCreateSession(int32_t cPlayerMax, const char *const *apszName,
                                         const CStr &strCustomData)
{
    CCpWebRequest *preq = PNewCall(kHttpPost, StrServiceUrl("/v1/session"));
    SCallBody body;
    CJsonWriter &writer = body.writer;
    writer.WriteKeyCStr("non_tnw_username", PTnwNet()->m_strUserName);
    writer.WriteKeyInt("maxPlayers", cPlayerMax);
    writer.WriteKeyCStr("customData1", strCustomData);
    writer.WriteKey("localization");
    writer.BeginObject();
    writer.WriteKeyString("defaultLanguage", PszSessionLanguage(g_gametextlanguage.m_languageDefault));
    writer.WriteKey("localizedText");
    writer.BeginObject();
    for (int language = 0; language < kcSessionNameLanguage; ++language) {
        if (apszName && apszName[language])
            writer.WriteKeyString(PszSessionLanguage(language), apszName[language]);
    }
    writer.EndObject();
    writer.EndObject();
    body.Finish(preq);
    return preq;
}

CCpWebRequest *CCpWebMgr::PUpdateSession(const char *pszSessionId, const CStr &strCustomData)
{
    CStr strUrl = StrServiceUrl("/v1/session");
    strUrl.AppendSz("&sessionid=");
    strUrl.AppendSz(pszSessionId);
    CCpWebRequest *preq = PNewCall(kHttpPatch, strUrl);
    SCallBody body;
    CJsonWriter &writer = body.writer;
    writer.WriteKeyCStr("customData1", strCustomData);
    body.Finish(preq);
    return preq;
}

CCpWebRequest *CCpWebMgr::PGetSession(const char *pszSessionId)
{
    CStr strUrl = StrServiceUrl("/v1/sessions");
    strUrl.AppendSz("&sessionid=");
    strUrl.AppendSz(pszSessionId);
    strUrl.AppendSz("&non_tnw_userid=");
    strUrl.AppendSz(StrOwnUserId().Psz());
    return PNewCall(kHttpGet, strUrl);
}

CCpWebRequest *CCpWebMgr::PLeaveSession(const char *pszSessionId)
{
    CCpWebRequest *preq = PGetSession(pszSessionId);
    preq->m_http.m_method = kHttpDelete;
    return preq;
}

CCpWebRequest *CCpWebMgr::PJoinSession(const char *pszSessionId)
{
    CCpWebRequest *preq = PNewCall(kHttpPost, StrServiceUrl("/v1/join"));
    SCallBody body;
    body.writer.WriteKeyCStr("non_tnw_username", PTnwNet()->m_strUserName);
    body.writer.WriteKeyString("sessionid", pszSessionId);
    body.Finish(preq);
    return preq;
}

CCpWebRequest *CCpWebMgr::PSendInvite(const char *pszSessionId, uint64_t accountInvited)
{
    CCpWebRequest *preq = PNewCall(kHttpPost, StrServiceUrl("/v1/invites"));
    preq->m_tag = accountInvited;
    SCallBody body;
    CJsonWriter &writer = body.writer;
    writer.WriteKeyCStr("from", StrOwnUserId());
    writer.WriteKeyCStr("online_id", PTnwNet()->m_strUserName);
    writer.WriteKeyString("sessionid", pszSessionId);
    writer.BeginContainer(kJsonContainerArray, "playerids");
    writer.WriteCStr(StrDecimal(accountInvited));
    writer.EndContainer(kJsonContainerArray);
    body.Finish(preq);
    return preq;
}

CCpWebRequest *CCpWebMgr::PSetLeader(const char *pszSessionId, const SPlatformId &idLeader, int8_t slot)
{
    const bool fConsole = idLeader.platk == kplatkConsole0 || idLeader.platk == kplatkConsole1;
    CCpWebRequest *preq =
        PNewCall(kHttpPut, StrServiceUrl(fConsole ? "/v1/sessions/leader" : "/v1/sessions/nonTnwLeader"));
    SCallBody body;
    CJsonWriter &writer = body.writer;
    writer.WriteKeyString("sessionid", pszSessionId);
    if (fConsole) {
        writer.WriteKeyCStr("accountId", StrDecimal(idLeader.IdValue()));
        writer.WriteKeyString("platform", idLeader.platk == kplatkConsole1 ? "TB5" : "TB4");
    } else {
        writer.WriteKeyCStr("playerId", StrDecimal(PNetSession()->PlayerIdOfSlot(slot)));
    }
    body.Finish(preq);
    return preq;
}

CCpWebRequest *CCpWebMgr::PGetInvites()
{
    CStr strUrl = StrServiceUrl("/v1/invites");
    strUrl.AppendSz("&userid=");
    strUrl.AppendSz(StrOwnUserId().Psz());
    return PNewCall(kHttpGet, strUrl);
}

CCpWebRequest *CCpWebMgr::PDeleteInvites()
{
    CCpWebRequest *preq = PGetInvites();
    preq->m_http.m_method = kHttpDelete;
    return preq;
}

double DtCpRetry(int64_t cFailure, uint64_t keyMax)
{
    CVariant varDefault;
    varDefault.AssignFloat(kdtRetryMaxDefault);
    CVariant varMax;
    const double dtMax = PNetConfigManager()->GetValue(CFGDK_Latest, keyMax, varDefault, &varMax).GetFloat();
    return std::min(kdtRetryFirst * std::pow(kRetryGrowth, double(std::max<int64_t>(cFailure - 1, 0))),
                    dtMax);
}
