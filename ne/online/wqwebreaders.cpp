#include "ne/online/wqwebreaders.h"

#include "ne/core/json.h"
#include "ne/core/str.h"
#include "ne/online/wqwebrequest.h"

#include <cstring>
#include <string>

const CJsonValue *PJsonPath(const CJsonValue *pjson, std::initializer_list<const char *> lpszPath)
{
    for (const char *pszName : lpszPath) {
        if (pjson->m_jsonk == JSONK_Array && pjson->CElement() == 1)
            pjson = pjson->PElement(0);
        pjson = CJsonValue::PMember(pjson, pszName, &s_jsonEmpty);
    }
    return pjson;
}

uint64_t ParseDecimalId(const CStr &str)
{
    const char *psz = str.Psz();
    const int cch = str.Cch();
    uint64_t n = 0;
    uint64_t place = 1;
    for (int ich = cch - 1; ich >= 0; --ich) {
        const char ch = psz[ich];
        if (ch < '0' || ch > '9')
            return 0;
        const uint64_t add = uint64_t(ch - '0') * place;
        if (add / place != uint64_t(ch - '0') || n + add < n)
            return 0;
        n += add;
        if (ich > 0) {
            if (place > UINT64_MAX / 10)
                return 0; // more digits than the range holds
            place *= 10;
        }
    }
    return n;
}

CJsonValue *PWqwebResponseJson(CWqwebRequest *preq)
{
    std::string str(size_t(preq->m_response.m_cb), '\0');
    str.resize(size_t(preq->m_response.CbRead(str.data(), str.size())));
    CJsonValue *pjson = nullptr;
    CJsonValue::ParseText(uint64_t(str.size()), str.c_str(), &pjson);
    return pjson;
}

void ReadOnlineId(CWqwebRequest *preq, int32_t *pcode, uint64_t *paccountId, int32_t cchOnlineId,
                  char *pszOnlineId)
{
    *pcode = kerrWqwebBadAnswer;
    CJsonValue *pjson = PWqwebResponseJson(preq);
    const CJsonValue *pjsonRoot = pjson ? pjson : &s_jsonEmpty;
    const CJsonValue *pjsonAccount = PJsonPath(pjsonRoot, {"accountId"});
    const uint64_t accountId = pjsonAccount->m_jsonk == JSONK_String ? ParseDecimalId(pjsonAccount->m_str) : 0;
    if (accountId != 0) {
        *paccountId = accountId;
        const CJsonValue *pjsonName = PJsonPath(pjsonRoot, {"onlineId"});
        if (pjsonName->m_jsonk == JSONK_String && pjsonName->m_str.Cch() < cchOnlineId) {
            std::memcpy(pszOnlineId, pjsonName->m_str.Psz(), size_t(pjsonName->m_str.Cch()) + 1);
            *pcode = 0;
        }
    }
    ReleaseJsonValue(&pjson);
}

bool FReadOnlineIds(CWqwebRequest *preq, int32_t *pcode, std::vector<CStr> *pvstr, bool fAllowMissing)
{
    CJsonValue *pjson = PWqwebResponseJson(preq);
    const CJsonValue *pjsonProfiles = PJsonPath(pjson ? pjson : &s_jsonEmpty, {"profiles"});
    bool fOk = pjsonProfiles->m_jsonk == JSONK_Array;
    for (int i = 0; fOk && i < pjsonProfiles->CElement(); ++i) {
        const CJsonValue *pjsonProfile = pjsonProfiles->PElement(i);
        const CJsonValue *pjsonName = CJsonValue::PMember(pjsonProfile, "onlineId", &s_jsonEmpty);
        fOk = pjsonProfile->m_jsonk == JSONK_Object && (pjsonName->m_jsonk == JSONK_String || fAllowMissing);
        if (fOk && int(pvstr->size()) < kcOnlineIdListMax)
            pvstr->push_back(pjsonName->m_jsonk == JSONK_String ? pjsonName->m_str : CStr());
    }
    ReleaseJsonValue(&pjson);
    if (!fOk)
        *pcode = kerrWqwebBadAnswer;
    return fOk;
}
