#include "ne/online/cpwebmgr.h"

#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/coop/netsession.h"
#include "ne/core/identity.h"
#include "ne/core/json.h"
#include "ne/core/staticlock.h"
#include "ne/core/stream.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/httpclient.h"
#include "ne/online/tnwnet.h"

#include <cinttypes>
#include <cstdio>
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
    // Authorization waits for the player's account on the maker's network, which stays unknown
    // without its SDK; queued calls go out with whatever token there is.
    PumpQueue();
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
