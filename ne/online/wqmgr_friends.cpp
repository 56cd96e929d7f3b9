#include "ne/coop/netsession.h"
#include "ne/core/json.h"
#include "ne/online/friend.h"
#include "ne/online/leaderboard.h"
#include "ne/online/netconfig.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebreaders.h"
#include "ne/online/wqwebrequest.h"
#include "ne/online/wqwebworker.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicetype.h"

#include <algorithm>
#include <strings.h>
#include <vector>

namespace {

constexpr int32_t kSignalFriendsListUpdated = 57;
constexpr float kdtBlocksFetchIntervalDefault = 60.0f; // seconds
constexpr float kdtFriendsFetchIntervalDefault = 30.0f; // seconds

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

CBasic **PpbasicOf(CFriend **ppfriend)
{
    return reinterpret_cast<CBasic **>(ppfriend);
}

// Indices of the records sorted by account id, unsigned ascending.
std::vector<int32_t> AiSortedByAccount(CFriend *const *apfriend, int32_t cfriend)
{
    std::vector<int32_t> ai(size_t(std::max(cfriend, 0)));
    for (int32_t i = 0; i < cfriend; ++i)
        ai[size_t(i)] = i;
    std::stable_sort(ai.begin(), ai.end(),
                     [apfriend](int32_t a, int32_t b) { return apfriend[a]->m_accountId < apfriend[b]->m_accountId; });
    return ai;
}

// now + the online configuration's interval (seconds) of that key.
int32_t TickAfterConfigured(uint64_t key, float dtDefault)
{
    CVariant varDefault;
    varDefault.AssignFloat(dtDefault);
    CVariant varInterval;
    PNetConfigManager()->GetValue(CFGDK_Latest, key, varDefault, &varInterval);
    return TickAfterSeconds(TickNow(), varInterval.GetFloat());
}

bool FJsonString(const CJsonValue *pjson)
{
    return pjson->m_jsonk == JSONK_String;
}

} // namespace

CFriend *CWqMgr::PFindFriend(uint64_t accountId) const
{
    for (int32_t ifriend = 0; ifriend < m_cfriend; ++ifriend) {
        if (m_apfriend[ifriend]->m_accountId == accountId)
            return m_apfriend[ifriend];
    }
    return nullptr;
}

bool CWqMgr::FIsFetchingFriendsList() const
{
    return (m_grfRequest & kgrfWqFriendsFetch) != 0 || m_retryFriends.nextTime != TICK_NEVER;
}

CSpliceList *CWqMgr::PFriendsList(const int32_t *acategory, int ccategory, int32_t grfflq) const
{
    std::vector<CFriend *> aapfriend[kcFriendCategory];
    if (grfflq & kgrfFflqSessionPeers) {
        const int8_t slotLocal = PNetSession()->LocalSlot();
        for (int slot = 0; slot < kcSessionSlot; ++slot) {
            if (slot != slotLocal && m_apfriendPeer[slot])
                aapfriend[FLSECK_InGame].push_back(m_apfriendPeer[slot]);
        }
    }
    for (int32_t ifriend = 0; ifriend < m_cfriend; ++ifriend) {
        CFriend *pfriend = m_apfriend[ifriend];
        for (int icategory = 0; icategory < ccategory; ++icategory) {
            const int32_t category = acategory[icategory];
            bool fMatch = false;
            switch (category) {
            case FLSECK_InGame:
                fMatch = pfriend->FIsInSession();
                break;
            case FLSECK_PlayingTitle:
                fMatch = pfriend->m_fInContext;
                break;
            case FLSECK_Online:
                fMatch = pfriend->m_fOnline;
                break;
            case FLSECK_Offline:
                fMatch = !pfriend->m_fOnline;
                break;
            case FLSECK_Any:
                fMatch = true;
                break;
            default:
                break;
            }
            if (!fMatch)
                continue;
            // With the peers listed already, a friend among them would be listed twice.
            if (category != FLSECK_InGame || !(grfflq & kgrfFflqSessionPeers))
                aapfriend[category].push_back(pfriend);
            break;
        }
    }
    if (grfflq & kgrfFflqSortByName) {
        for (std::vector<CFriend *> &apfriend : aapfriend) {
            std::stable_sort(apfriend.begin(), apfriend.end(), [](const CFriend *a, const CFriend *b) {
                return strcasecmp(a->m_strOnlineId.Psz(), b->m_strOnlineId.Psz()) < 0;
            });
        }
    }
    // A category named twice is listed once.
    std::vector<CFriend *> apfriendAll;
    bool afListed[kcFriendCategory] = {};
    for (int icategory = 0; icategory < ccategory; ++icategory) {
        const int32_t category = acategory[icategory];
        if (category < 0 || category >= kcFriendCategory || afListed[category])
            continue;
        afListed[category] = true;
        apfriendAll.insert(apfriendAll.end(), aapfriend[category].begin(), aapfriend[category].end());
    }
    return PSpliceListNew(int(apfriendAll.size()), apfriendAll.data(), kVarkObject, CSpliceList::kModeOwned);
}

void CWqMgr::ReleaseFriends()
{
    const bool fHadFriends = m_cfriend > 0;
    for (int32_t ifriend = 0; ifriend < m_cfriend; ++ifriend)
        DropObjectRef(PpbasicOf(&m_apfriend[ifriend]));
    m_cfriend = 0;
    m_fFriendsLoaded = false;
    if (fHadFriends)
        FireSignalNoArgs(&g_signalhub, kSignalFriendsListUpdated);
}

void CWqMgr::ResetFriendsFetch()
{
    SFriendFetch &fetch = m_fetch;
    for (int32_t ifriend = 0; ifriend < fetch.cfriend; ++ifriend)
        DropObjectRef(PpbasicOf(&fetch.apfriend[ifriend]));
    fetch.cfriend = 0;
    fetch.caccountPage = 0;
    fetch.offset = 0;
    fetch.total = -1;
    fetch.error = 0;
    fetch.httpStatus = 0;
    fetch.retryAfter = 0;
    fetch.state = 0;
}

void CWqMgr::MergeFriends()
{
    if (!(m_grfRequest & kgrfWqFriendsFetch) || m_fetch.state != -1)
        return;
    m_grfRequest &= ~kgrfWqFriendsFetch;
    if (m_fetch.error != 0) {
        if (m_retryFriends.Fail(m_fetch.error, m_fetch.httpStatus))
            SetFriendsDirty(true);
        ResetFriendsFetch();
        m_fetch.state = -1;
        return;
    }
    m_retryFriends.Reset();

    const std::vector<int32_t> aiCur = AiSortedByAccount(m_apfriend, m_cfriend);
    const std::vector<int32_t> aiNew = AiSortedByAccount(m_fetch.apfriend, m_fetch.cfriend);
    std::vector<int32_t> aiRemove;
    std::vector<int32_t> aiAdd;
    size_t iCur = 0;
    size_t iNew = 0;
    while (iCur < aiCur.size() || iNew < aiNew.size()) {
        CFriend *pfriendCur = iCur < aiCur.size() ? m_apfriend[aiCur[iCur]] : nullptr;
        CFriend *pfriendNew = iNew < aiNew.size() ? m_fetch.apfriend[aiNew[iNew]] : nullptr;
        if (pfriendCur && pfriendNew && pfriendCur->m_accountId == pfriendNew->m_accountId) {
            pfriendCur->m_fOnline = pfriendNew->m_fOnline;
            pfriendCur->m_fInContext = pfriendNew->m_fInContext;
            pfriendCur->m_strOnlineId = pfriendNew->m_strOnlineId;
            ++iCur;
            ++iNew;
        } else if (pfriendCur && (!pfriendNew || pfriendCur->m_accountId < pfriendNew->m_accountId)) {
            aiRemove.push_back(aiCur[iCur++]);
        } else {
            aiAdd.push_back(aiNew[iNew++]);
        }
    }
    // Highest index first, the last friend filling each gap.
    std::sort(aiRemove.begin(), aiRemove.end(), [](int32_t a, int32_t b) { return a > b; });
    for (int32_t iRemove : aiRemove) {
        DropObjectRef(PpbasicOf(&m_apfriend[iRemove]));
        const int32_t iLast = --m_cfriend;
        m_apfriend[iRemove] = m_apfriend[iLast];
        m_apfriend[iLast] = nullptr;
    }
    for (int32_t iAdd : aiAdd) {
        if (m_cfriend >= kcFriendMax)
            break;
        TakeObjectRef(PpbasicOf(&m_apfriend[m_cfriend++]), m_fetch.apfriend[iAdd]);
    }
    const bool fChanged = !aiRemove.empty() || !aiAdd.empty();
    ResetFriendsFetch();
    m_fetch.state = -1;
    m_fFriendsLoaded = true;
    if (fChanged)
        PLeaderboardState()->SetFriendsDirty(true);
    FireSignalNoArgs(&g_signalhub, kSignalFriendsListUpdated);
}

void CWqMgr::CacheOnlineId(uint64_t accountId, const CStr &strOnlineId)
{
    const int32_t tickNow = TickNow();
    SOnlineIdEntry *pentry = nullptr;
    for (int32_t i = 0; i < m_conlineid && !pentry; ++i) {
        if (m_aonlineid[i].accountId == accountId)
            pentry = &m_aonlineid[i];
    }
    if (!pentry && m_conlineid < kcOnlineIdCached) {
        pentry = &m_aonlineid[m_conlineid++];
        pentry->accountId = accountId;
    }
    if (!pentry) {
        // The least recently used entry gives way, the first of equals.
        pentry = &m_aonlineid[0];
        for (int32_t i = 1; i < m_conlineid; ++i) {
            if (m_aonlineid[i].lastUse < pentry->lastUse)
                pentry = &m_aonlineid[i];
        }
        pentry->accountId = accountId;
    }
    pentry->strOnlineId = strOnlineId;
    pentry->lastUse = tickNow;
}

bool CWqMgr::FLookUpOnlineId(uint64_t accountId, CStr &strOut)
{
    for (int32_t i = 0; i < m_conlineid; ++i) {
        if (m_aonlineid[i].accountId == accountId) {
            m_aonlineid[i].lastUse = TickNow();
            strOut = m_aonlineid[i].strOnlineId;
            return true;
        }
    }
    if (const CFriend *pfriend = PFindFriend(accountId)) {
        strOut = pfriend->m_strOnlineId;
        return true;
    }
    return false;
}

void CWqMgr::StartBlocksFetch()
{
    if (m_platformState != PLATSTATEK_Online || (m_grfRequest & kgrfWqBlocks))
        return;
    CWqwebWorker *pworker = PWqwebWorker();
    CWqwebRequest *preq = pworker->PNewRequest(kgroupWqwebUsers, CStr("/v1/users/me/blocks?limit=2000"));
    if (!preq)
        return; // every request record is in use: still dirty, tried again next tick
    SetBlocksDirty(false);
    m_preqBlocks = preq;
    pworker->Enqueue(preq);
    m_blocksNextTime = TickAfterConfigured(kkeyBlocksFetchInterval, kdtBlocksFetchIntervalDefault);
    m_grfRequest |= kgrfWqBlocks;
    m_retryBlocks.nextTime = TICK_NEVER;
}

void CWqMgr::BlocksResult()
{
    if (!(m_grfRequest & kgrfWqBlocks) || !m_preqBlocks || !m_preqBlocks->FEnded())
        return;
    m_grfRequest &= ~kgrfWqBlocks;
    int32_t err = 0;
    int32_t status = 0;
    if (m_preqBlocks->m_state == WQWEBSTATEK_Failed) {
        err = m_preqBlocks->m_error;
        status = m_preqBlocks->m_httpStatus;
        PWqwebWorker()->Release(m_preqBlocks);
        if (err == 0) {
            m_retryBlocks.Reset();
            return;
        }
    } else {
        m_cblocked = 0;
        CJsonValue *pjson = PWqwebResponseJson(m_preqBlocks);
        PWqwebWorker()->Release(m_preqBlocks);
        const CJsonValue *pjsonBlocks = pjson ? PJsonPath(pjson, {"blocks"}) : &s_jsonEmpty;
        bool fOk = pjsonBlocks->m_jsonk == JSONK_Array;
        for (int i = 0; fOk && i < pjsonBlocks->CElement(); ++i) {
            const CJsonValue *pjsonId = pjsonBlocks->PElement(i);
            const uint64_t accountId = pjsonId->m_jsonk == JSONK_String ? ParseDecimalId(pjsonId->m_str) : 0;
            fOk = accountId != 0;
            if (fOk && m_cblocked < kcFriendMax)
                m_aaccountBlocked[m_cblocked++] = accountId;
        }
        ReleaseJsonValue(&pjson);
        if (fOk) {
            std::sort(m_aaccountBlocked, m_aaccountBlocked + m_cblocked);
            m_retryBlocks.Reset();
            return;
        }
        m_cblocked = 0;
        err = kerrWqwebBadAnswer;
        status = -1;
    }
    if (m_retryBlocks.Fail(err, status))
        SetBlocksDirty(true);
}

bool CWqMgr::FIsBlocked(uint64_t accountId) const
{
    return std::binary_search(m_aaccountBlocked, m_aaccountBlocked + m_cblocked, accountId);
}

void CWqMgr::StartFriendsFetch()
{
    if (m_platformState != PLATSTATEK_Online || (m_grfRequest & kgrfWqFriendsFetch))
        return;
    SetFriendsDirty(false);
    ResetFriendsFetch();
    m_friendsNextTime = TickAfterConfigured(kkeyFriendsFetchInterval, kdtFriendsFetchIntervalDefault);
    m_grfRequest |= kgrfWqFriendsFetch;
    m_retryFriends.nextTime = TICK_NEVER;
}

void CWqMgr::FriendsFetchStep()
{
    SFriendFetch &fetch = m_fetch;
    CWqwebWorker *pworker = PWqwebWorker();
    for (;;) {
        const int32_t stateStart = fetch.state;
        if (fetch.state < 0)
            return;
        if (fetch.state == 3) {
            fetch.state = -1;
            continue;
        }
        if (!fetch.preq) {
            // The state's request; when every request record is in use, the next frame tries again.
            if (fetch.state == 0) {
                CStr strPath;
                CStr::Format(&strPath, "/v1/users/me/friends?limit=%d&offset=%d", kcFriendPage, fetch.offset);
                fetch.preq = pworker->PNewRequest(kgroupWqwebUsers, strPath);
            } else if (fetch.state == 1) {
                fetch.preq = pworker->PRequestProfiles(fetch.aaccountPage, fetch.caccountPage);
            } else {
                fetch.preq = pworker->PRequestBasicPresences(fetch.aaccountPage, fetch.caccountPage);
            }
            if (fetch.preq)
                pworker->Enqueue(fetch.preq);
            return;
        }
        if (!fetch.preq->FEnded())
            return;
        if (fetch.preq->m_state == WQWEBSTATEK_Failed) {
            fetch.error = fetch.preq->m_error;
            fetch.httpStatus = fetch.preq->m_httpStatus;
            fetch.retryAfter = fetch.preq->m_retryAfter;
            pworker->Release(fetch.preq);
            fetch.state = 3;
            continue;
        }
        CJsonValue *pjson = PWqwebResponseJson(fetch.preq);
        pworker->Release(fetch.preq);
        const CJsonValue *pjsonRoot = pjson ? pjson : &s_jsonEmpty;
        bool fOk = true;
        bool fRestart = false;
        if (fetch.state == 0) {
            const CJsonValue *pjsonTotal = PJsonPath(pjsonRoot, {"totalItemCount"});
            const CJsonValue *pjsonFriends = PJsonPath(pjsonRoot, {"friends"});
            fOk = pjsonTotal->m_jsonk == JSONK_Int && pjsonTotal->m_n >= 0 && pjsonTotal->m_n <= INT32_MAX;
            const int32_t total = fOk ? int32_t(pjsonTotal->m_n) : -1;
            if (fOk && fetch.total != -1 && total != fetch.total) {
                fRestart = true; // the list changed under the fetch
            } else if (fOk && total == 0) {
                fetch.total = 0;
                fetch.state = -1;
            } else if (fOk) {
                fetch.total = total;
                fetch.caccountPage = 0;
                fOk = pjsonFriends->m_jsonk == JSONK_Array;
                for (int i = 0; fOk && i < pjsonFriends->CElement(); ++i) {
                    const CJsonValue *pjsonId = pjsonFriends->PElement(i);
                    const uint64_t accountId = FJsonString(pjsonId) ? ParseDecimalId(pjsonId->m_str) : 0;
                    fOk = accountId != 0;
                    if (!fOk || fetch.caccountPage >= kcFriendPage || fetch.cfriend >= kcFriendMax)
                        continue; // beyond the page or the list: not kept
                    auto *pfriend = new CFriend;
                    pfriend->m_accountId = accountId;
                    TakeObjectRef(PpbasicOf(&fetch.apfriend[fetch.cfriend++]), pfriend);
                    fetch.aaccountPage[fetch.caccountPage++] = accountId;
                }
                if (fOk)
                    fetch.state = 1;
            }
        } else if (fetch.state == 1) {
            const CJsonValue *pjsonProfiles = PJsonPath(pjsonRoot, {"profiles"});
            fOk = pjsonProfiles->m_jsonk == JSONK_Array;
            for (int i = 0; fOk && i < pjsonProfiles->CElement() && i < fetch.caccountPage; ++i) {
                const CJsonValue *pjsonProfile = pjsonProfiles->PElement(i);
                const CJsonValue *pjsonName = PJsonPath(pjsonProfile, {"onlineId"});
                fOk = pjsonProfile->m_jsonk == JSONK_Object && FJsonString(pjsonName);
                if (fOk && fetch.offset + i < fetch.cfriend)
                    fetch.apfriend[fetch.offset + i]->m_strOnlineId = pjsonName->m_str;
            }
            if (fOk)
                fetch.state = 2;
        } else {
            const CJsonValue *pjsonPresences = PJsonPath(pjsonRoot, {"basicPresences"});
            fOk = pjsonPresences->m_jsonk == JSONK_Array;
            for (int i = 0; fOk && i < pjsonPresences->CElement() && i < fetch.caccountPage; ++i) {
                const CJsonValue *pjsonPresence = pjsonPresences->PElement(i);
                const CJsonValue *pjsonStatus = PJsonPath(pjsonPresence, {"onlineStatus"});
                const CJsonValue *pjsonInContext = PJsonPath(pjsonPresence, {"inContext"});
                fOk = pjsonPresence->m_jsonk == JSONK_Object && FJsonString(pjsonStatus) &&
                      pjsonInContext->m_jsonk == JSONK_Bool;
                if (fOk && fetch.offset + i < fetch.cfriend) {
                    CFriend *pfriend = fetch.apfriend[fetch.offset + i];
                    pfriend->m_fOnline = strcasecmp(pjsonStatus->m_str.Psz(), "online") == 0;
                    pfriend->m_fInContext = pjsonInContext->m_f;
                }
            }
            if (fOk) {
                fetch.offset += kcFriendPage;
                fetch.caccountPage = 0;
                fetch.state = fetch.offset >= fetch.total ? -1 : 0;
            }
        }
        ReleaseJsonValue(&pjson);
        if (fRestart) {
            ResetFriendsFetch();
            return;
        }
        if (!fOk) {
            fetch.error = kerrWqwebBadAnswer;
            fetch.httpStatus = -1;
            fetch.state = 3;
        }
        if (fetch.state == stateStart)
            return;
    }
}
