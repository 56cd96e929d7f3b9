#include "ne/online/cpwebrequest.h"

#include "ne/core/base64.h"
#include "ne/core/json.h"
#include "ne/core/str.h"
#include "ne/online/cpinvite.h"
#include "ne/online/httpclient.h"
#include "ne/online/wqwebreaders.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr int32_t kiWorkerCrossPlay = 1;

bool FCopySessionId(const CJsonValue *pjson, char (&szSessionId)[kcchCpSessionId + 1])
{
    if (pjson->m_jsonk != JSONK_String || pjson->m_str.Cch() > kcchCpSessionId)
        return false;
    std::memset(szSessionId, 0, sizeof(szSessionId));
    std::memcpy(szSessionId, pjson->m_str.Psz(), size_t(pjson->m_str.Cch()));
    return true;
}

// Decimal digits only, non-zero and within 64 bits.
bool FParseAccount(const CJsonValue *pjson, uint64_t *paccount)
{
    if (pjson->m_jsonk != JSONK_String)
        return false;
    const char *psz = pjson->m_str.Psz();
    if (*psz == '\0')
        return false;
    uint64_t n = 0;
    for (; *psz; ++psz) {
        if (*psz < '0' || *psz > '9')
            return false;
        const uint64_t digit = uint64_t(*psz - '0');
        if (n > (UINT64_MAX - digit) / 10)
            return false;
        n = n * 10 + digit;
    }
    *paccount = n;
    return n != 0;
}

// A payload claim: its value when it is an integer within 32 signed bits, else -1.
int32_t ClaimTime(const CJsonValue *pjsonPayload, const char *pszName)
{
    const CJsonValue *pjson = CJsonValue::PMember(pjsonPayload, pszName, &s_jsonEmpty);
    if (pjson->m_jsonk != JSONK_Int || pjson->m_n < INT32_MIN || pjson->m_n > INT32_MAX)
        return -1;
    return int32_t(pjson->m_n);
}

// The claims of a token's payload: the token is two or three parts split at "." and the second
// is URL-safe base-64 of a JSON object. False for any other form.
bool FReadTokenClaims(const CStr &strToken, int32_t *piat, int32_t *pexp)
{
    const char *psz = strToken.Psz();
    const char *pszDot1 = std::strchr(psz, '.');
    if (!pszDot1)
        return false;
    const char *pszPayload = pszDot1 + 1;
    const char *pszDot2 = std::strchr(pszPayload, '.');
    if (pszDot2 && std::strchr(pszDot2 + 1, '.'))
        return false; // more than three parts
    const int cchPayload = pszDot2 ? int(pszDot2 - pszPayload) : int(std::strlen(pszPayload));
    std::vector<uint8_t> ab(size_t((cchPayload + 3) / 4) * 3 + 1);
    const int cb = Base64UrlDecode(cchPayload, pszPayload, int(ab.size()) - 1, ab.data(), false);
    if (cb < 0)
        return false;
    CJsonValue *pjson = nullptr;
    CJsonValue::ParseText(uint64_t(cb), reinterpret_cast<const char *>(ab.data()), &pjson);
    const bool fOk = pjson && pjson->m_jsonk == JSONK_Object;
    if (fOk) {
        *piat = ClaimTime(pjson, "iat");
        *pexp = ClaimTime(pjson, "exp");
    }
    ReleaseJsonValue(&pjson);
    return fOk;
}

} // namespace

CCpWebRequest::CCpWebRequest()
{
    m_http.m_psink = &m_sink;
    m_http.m_pfnDone = &CCpWebRequest::OnCpWebRequestDone;
    m_http.m_nUser = reinterpret_cast<uintptr_t>(this);
}

CCpWebRequest::~CCpWebRequest() = default;

bool CCpWebRequest::Send(CHttpClient *phttp, const CStr &strToken)
{
    m_fWaiting = true;
    if (!strToken.FEmpty()) {
        CStr strAuthorization("Bearer ");
        strAuthorization.AppendSz(strToken.Psz());
        m_http.m_vheaderRequest.push_back({CStr("Authorization"), strAuthorization});
    }
    return phttp->Enqueue(kiWorkerCrossPlay, &m_http);
}

void CCpWebRequest::OnCpWebRequestDone(uintptr_t nUser, CHttpRequest *)
{
    // The last touch of the worker: the main thread reads the request once this is clear.
    reinterpret_cast<CCpWebRequest *>(nUser)->m_fWaiting = false;
}

CJsonValue *CCpWebRequest::PTakeJson()
{
    const std::string str(reinterpret_cast<const char *>(m_sink.m_aryb.m_pv), size_t(m_sink.m_aryb.C()));
    m_sink.m_aryb.m_c = 0;
    CJsonValue *pjson = nullptr;
    CJsonValue::ParseText(uint64_t(str.size()), str.c_str(), &pjson);
    return pjson;
}

bool CCpWebRequest::FParseToken(int32_t *perr, CStr *pstrToken, int32_t *piat, int32_t *pexp)
{
    CJsonValue *pjson = PTakeJson();
    const CJsonValue *pjsonToken = pjson && pjson->m_jsonk == JSONK_Object
                                       ? CJsonValue::PMember(pjson, "token", &s_jsonEmpty)
                                       : &s_jsonEmpty;
    int32_t iat = -1;
    int32_t exp = -1;
    const bool fOk = pjsonToken->m_jsonk == JSONK_String && FReadTokenClaims(pjsonToken->m_str, &iat, &exp);
    if (fOk) {
        *pstrToken = pjsonToken->m_str;
        *piat = iat;
        *pexp = exp;
    }
    ReleaseJsonValue(&pjson);
    *perr = fOk ? 0 : kerrCpBadAnswer;
    return fOk;
}

bool CCpWebRequest::FParseInvites(int32_t *perr, std::vector<SCpInvite> *pvinvite)
{
    pvinvite->clear();
    CJsonValue *pjson = PTakeJson();
    const CJsonValue *pjsonInvites = pjson ? PJsonPath(pjson, {"invites"}) : &s_jsonEmpty;
    bool fOk = pjsonInvites->m_jsonk == JSONK_Array;
    for (int i = 0; fOk && i < pjsonInvites->CElement(); ++i) {
        const CJsonValue *pjsonInvite = pjsonInvites->PElement(i);
        const CJsonValue *pjsonSession = CJsonValue::PMember(pjsonInvite, "sessionid", &s_jsonEmpty);
        const CJsonValue *pjsonName = CJsonValue::PMember(pjsonInvite, "online_id", &s_jsonEmpty);
        const CJsonValue *pjsonFrom = CJsonValue::PMember(pjsonInvite, "from", &s_jsonEmpty);
        fOk = pjsonInvite->m_jsonk == JSONK_Object && pjsonSession->m_jsonk == JSONK_String &&
              pjsonName->m_jsonk == JSONK_String && pjsonFrom->m_jsonk == JSONK_String;
        if (!fOk)
            break;
        SCpInvite invite;
        std::memcpy(invite.szSessionId, pjsonSession->m_str.Psz(),
                    size_t(std::min(pjsonSession->m_str.Cch(), kcchCpSessionId)));
        invite.from = ParseDecimalId(pjsonFrom->m_str);
        invite.strOnlineId = pjsonName->m_str;
        pvinvite->push_back(invite);
    }
    ReleaseJsonValue(&pjson);
    *perr = fOk ? 0 : kerrCpBadAnswer;
    return fOk;
}

bool CCpWebRequest::FParseSessionId(int32_t *perr, char (&szSessionId)[kcchCpSessionId + 1])
{
    CJsonValue *pjson = PTakeJson();
    const bool fOk = pjson && FCopySessionId(PJsonPath(pjson, {"playerSessions", "sessionId"}), szSessionId);
    ReleaseJsonValue(&pjson);
    *perr = fOk ? 0 : kerrCpBadAnswer;
    return fOk;
}

bool CCpWebRequest::FParseSessionLeader(int32_t *perr, char (&szSessionId)[kcchCpSessionId + 1],
                                        uint64_t *paccountLeader)
{
    CJsonValue *pjson = PTakeJson();
    bool fOk = pjson && FCopySessionId(PJsonPath(pjson, {"playerSessions", "sessionId"}), szSessionId);
    if (fOk) {
        const CJsonValue *pjsonLeader = PJsonPath(pjson, {"playerSessions", "leader", "accountId"});
        if (pjsonLeader->m_jsonk != JSONK_String)
            pjsonLeader = PJsonPath(pjson, {"playerSessions", "nonTnwLeader", "playerId"});
        fOk = FParseAccount(pjsonLeader, paccountLeader);
    }
    ReleaseJsonValue(&pjson);
    *perr = fOk ? 0 : kerrCpBadAnswer;
    return fOk;
}

bool CCpWebRequest::FParseSessionData(int32_t *perr, char (&szSessionId)[kcchCpSessionId + 1],
                                      uint8_t (&abData)[42])
{
    CJsonValue *pjson = PTakeJson();
    bool fOk = pjson && FCopySessionId(PJsonPath(pjson, {"playerSessions", "sessionId"}), szSessionId);
    if (fOk) {
        const CJsonValue *pjsonData = PJsonPath(pjson, {"playerSessions", "customData1"});
        // Exactly 42 bytes: one more does not fit the buffer, one fewer is counted.
        uint8_t ab[sizeof(abData) + 1];
        const int cb =
            pjsonData->m_jsonk == JSONK_String
                ? Base64Decode(pjsonData->m_str.Cch(), pjsonData->m_str.Psz(), int(sizeof(ab)), ab, false)
                : -1;
        fOk = cb == int(sizeof(abData));
        if (fOk)
            std::memcpy(abData, ab, sizeof(abData));
    }
    ReleaseJsonValue(&pjson);
    *perr = fOk ? 0 : kerrCpBadAnswer;
    return fOk;
}

int32_t CCpWebRequest::CheckNonTnwPlayer(uint64_t userIdOwn)
{
    CJsonValue *pjson = PTakeJson();
    const CJsonValue *pjsonPlayer = pjson ? PJsonPath(pjson, {"nonTnwPlayers", "playerId"}) : &s_jsonEmpty;
    int32_t err = kerrCpBadAnswer;
    if (pjsonPlayer->m_jsonk == JSONK_String) {
        char szOwn[24];
        std::snprintf(szOwn, sizeof(szOwn), "%" PRIu64, userIdOwn);
        err = std::strcmp(pjsonPlayer->m_str.Psz(), szOwn) == 0 ? 0 : kerrCpOtherPlayer;
    }
    ReleaseJsonValue(&pjson);
    return err;
}

void DeleteCpWebRequest(CCpWebRequest **ppreq)
{
    delete *ppreq;
    *ppreq = nullptr;
}
