#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvsteamimpl.h"

#include <cstring>

namespace qv {
namespace {

constexpr size_t kcchStatSuffix = 5; // "_STAT" and the like: the achievement is the rest
constexpr int kcbAppTicketMax = 1024;
constexpr int kChangeUpdated = 1;
constexpr int kChangeDeleted = 2;

const char *PszChangeText(int changeType)
{
    return changeType == 0 ? "invalid" : changeType == kChangeUpdated ? "updated" : "deleted";
}

} // namespace

// Achievements and statistics.

bool QvSteamImpl::SetAchievement(const char *pszName, bool fUnlock)
{
    steam::ISteamUserStats *pstats = m_fInitialized ? P<steam::ISteamUserStats>(kSteamUserStats) : nullptr;
    if (!pstats || !pszName)
        return false;
    const bool fDone = fUnlock ? pstats->SetAchievement(pszName) : pstats->ClearAchievement(pszName);
    RequestStoreStats();
    return fDone;
}

bool QvSteamImpl::FIsAchievementUnlocked(const char *pszName)
{
    steam::ISteamUserStats *pstats = m_fInitialized ? P<steam::ISteamUserStats>(kSteamUserStats) : nullptr;
    bool fAchieved = false;
    return pstats && pszName && pstats->GetAchievement(pszName, &fAchieved) && fAchieved;
}

bool QvSteamImpl::FIsAchievementUnlockedByIndex(int index)
{
    steam::ISteamUserStats *pstats = m_fInitialized ? P<steam::ISteamUserStats>(kSteamUserStats) : nullptr;
    const char *pszName = pstats ? pstats->GetAchievementName(uint32_t(index)) : nullptr;
    return pszName && FIsAchievementUnlocked(pszName);
}

void QvSteamImpl::SetAchievementByIndex(int index)
{
    steam::ISteamUserStats *pstats = m_fInitialized ? P<steam::ISteamUserStats>(kSteamUserStats) : nullptr;
    const char *pszName = pstats ? pstats->GetAchievementName(uint32_t(index)) : nullptr;
    if (!pszName)
        return;
    pstats->SetAchievement(pszName);
    RequestStoreStats();
}

void QvSteamImpl::ResetAllStats()
{
    steam::ISteamUserStats *pstats = m_fInitialized ? P<steam::ISteamUserStats>(kSteamUserStats) : nullptr;
    if (!pstats)
        return;
    pstats->ResetAllStats(true);
    RequestStoreStats();
}

void QvSteamImpl::SetStatProgress(const char *pszStat, int value, int max)
{
    steam::ISteamUserStats *pstats = m_fInitialized ? P<steam::ISteamUserStats>(kSteamUserStats) : nullptr;
    if (!pstats || !pszStat)
        return;
    int32_t current = 0;
    if (!pstats->GetStat(pszStat, &current))
        current = 0;
    if (current >= value)
        return;
    pstats->SetStat(pszStat, int32_t(value));
    if (value == max) {
        RequestStoreStats();
        return;
    }
    m_pendingProgress[pszStat] = {uint32_t(value), uint32_t(max)};
    RequestProgressIndication();
}

namespace {

// Reads the statistic (0 when the read fails), writes what the function makes of it; true when
// both the read and the write succeeded.
template <class T>
bool FModifyStat(steam::ISteamUserStats *pstats, const char *pszStat, const std::function<T(T)> &pfnModify)
{
    T value = 0;
    const bool fRead = pstats->GetStat(pszStat, &value);
    if (!fRead)
        value = 0;
    const bool fWritten = pstats->SetStat(pszStat, T(pfnModify(value)));
    return fRead && fWritten;
}

} // namespace

bool QvSteamImpl::ModifyStatInt(const char *pszStat, const std::function<int(int)> &pfnModify)
{
    steam::ISteamUserStats *pstats = m_fInitialized ? P<steam::ISteamUserStats>(kSteamUserStats) : nullptr;
    if (!pstats || !pszStat)
        return false;
    const bool fDone = FModifyStat<int32_t>(pstats, pszStat, pfnModify);
    RequestProgressIndication();
    return fDone;
}

bool QvSteamImpl::ModifyStatFloat(const char *pszStat, const std::function<float(float)> &pfnModify)
{
    steam::ISteamUserStats *pstats = m_fInitialized ? P<steam::ISteamUserStats>(kSteamUserStats) : nullptr;
    if (!pstats || !pszStat)
        return false;
    const bool fDone = FModifyStat<float>(pstats, pszStat, pfnModify);
    RequestProgressIndication();
    return fDone;
}

bool QvSteamImpl::RequestStoreStats()
{
    if (!m_fStoreArmed) {
        m_fStoreArmed = true;
        m_storeArmedAt = m_clock;
    }
    return true;
}

void QvSteamImpl::RequestProgressIndication()
{
    if (!m_fProgressArmed) {
        m_fProgressArmed = true;
        m_progressArmedAt = m_clock;
    }
}

void QvSteamImpl::UpdateStatsTimers(float dt)
{
    m_clock += dt;
    steam::ISteamUserStats *pstats = P<steam::ISteamUserStats>(kSteamUserStats);
    if (m_fStoreArmed && m_clock > m_storeArmedAt + m_storeDelay) {
        if (pstats)
            pstats->StoreStats();
        m_fStoreArmed = false;
    }
    if (!m_pendingProgress.empty() && m_fProgressArmed && m_clock > m_progressArmedAt + m_progressDelay) {
        for (auto it = m_pendingProgress.begin(); it != m_pendingProgress.end();) {
            const std::string &stat = it->first;
            const std::string achievement =
                stat.size() < kcchStatSuffix ? stat : stat.substr(0, stat.size() - kcchStatSuffix);
            if (pstats &&
                pstats->IndicateAchievementProgress(achievement.c_str(), it->second.current, it->second.max))
                it = m_pendingProgress.erase(it);
            else
                ++it;
        }
        m_fProgressArmed = false;
    }
}

void QvSteamImpl::OnStatsStored(const steam::UserStatsStored_t &payload)
{
    if (payload.m_eResult == steam::kResultOk) {
        m_storeDelay = kSteamStoreDelay;
        m_progressDelay = kSteamProgressDelay;
        return;
    }
    // Retry both the store and the progress indication much later.
    m_storeArmedAt = m_progressArmedAt = m_clock;
    m_fStoreArmed = m_fProgressArmed = true;
    m_storeDelay = m_progressDelay = kSteamStoreRetryDelay;
}

void QvSteamImpl::RequestUserStats()
{
    steam::ISteamUserStats *pstats = P<steam::ISteamUserStats>(kSteamUserStats);
    if (!pstats)
        return;
    const uint64_t hCall = pstats->RequestUserStats(m_steamId);
    m_statsReceivedResult.Set(hCall, [this](const steam::UserStatsReceived_t &payload, bool) {
        LogChannel(kszSteamChannel, "Stats received: %d", int(payload.m_eResult));
        m_fStatsReceived = payload.m_eResult == steam::kResultOk;
    });
    pstats->RequestCurrentStats();
}

// Cloud files and write batches.

bool QvSteamImpl::CloudFileWrite(const char *pszName, const void *pvData, int cbData)
{
    steam::ISteamRemoteStorage *pstorage = P<steam::ISteamRemoteStorage>(kSteamRemoteStorage);
    return pstorage && pstorage->FileWrite(pszName, pvData, cbData);
}

int QvSteamImpl::AddCloudFileListener(PfnCloudFileListener pfnListener)
{
    if (!m_fInitialized)
        return -1;
    const int id = m_nextCloudListenerId++;
    m_cloudFileListeners[id] = std::move(pfnListener);
    return id;
}

void QvSteamImpl::RemoveCloudFileListener(int id)
{
    m_cloudFileListeners.erase(id);
}

void QvSteamImpl::OnCloudFileChange(const uint8_t &)
{
    steam::ISteamRemoteStorage *pstorage = P<steam::ISteamRemoteStorage>(kSteamRemoteStorage);
    if (!pstorage)
        return;
    const int c = pstorage->GetLocalFileChangeCount();
    LogChannel(kszSteamChannel, "OnRemoteStorageLocalFileChange count: %d", c);
    for (int i = 0; i < c; ++i) {
        int changeType = 0;
        int pathType = 0;
        const char *pszName = pstorage->GetLocalFileChange(i, &changeType, &pathType);
        if (!pszName) {
            LogChannel(kszSteamChannel, "\tCloudfile %d ? changed(%s)", i, PszChangeText(changeType));
            continue;
        }
        const char *pszLeaf = pszName;
        for (const char *pch = pszName; *pch; ++pch)
            if (*pch == '\\' || *pch == '/')
                pszLeaf = pch + 1;
        LogChannel(kszSteamChannel, "\tCloudfile %d %s changed(%s)", i, pszLeaf, PszChangeText(changeType));
        // A copy, so a listener may remove itself.
        const std::map<int, PfnCloudFileListener> listeners = m_cloudFileListeners;
        for (const auto &[id, pfnListener] : listeners)
            pfnListener(pszName, changeType == kChangeDeleted);
    }
}

bool QvSteamImpl::BeginFileWriteBatch()
{
    steam::ISteamRemoteStorage *pstorage =
        m_fInitialized ? P<steam::ISteamRemoteStorage>(kSteamRemoteStorage) : nullptr;
    if (!pstorage || m_writeBatchDepth < 0)
        return false;
    if (m_writeBatchDepth == 0 && !pstorage->BeginFileWriteBatch())
        return false;
    ++m_writeBatchDepth;
    return true;
}

bool QvSteamImpl::EndFileWriteBatch()
{
    steam::ISteamRemoteStorage *pstorage =
        m_fInitialized ? P<steam::ISteamRemoteStorage>(kSteamRemoteStorage) : nullptr;
    if (!pstorage || m_writeBatchDepth <= 0)
        return false;
    return --m_writeBatchDepth == 0 ? pstorage->EndFileWriteBatch() : true;
}

// Tickets.

bool QvSteamImpl::RequestSessionTicket(PfnTicket pfnDone)
{
    steam::ISteamUser *puser = m_fInitialized ? P<steam::ISteamUser>(kSteamUser) : nullptr;
    if (!puser)
        return false;
    if (m_pfnWebApiTicketDone) {
        LogChannel(kszSteamChannel, "Session ticket request already in progress");
        return false;
    }
    m_webApiTicketHandle = 0;
    m_pfnWebApiTicketDone = std::move(pfnDone);
    puser->GetAuthTicketForWebApi(nullptr);
    return true;
}

void QvSteamImpl::OnWebApiTicket(const steam::GetTicketForWebApiResponse_t &payload)
{
    if (!m_pfnWebApiTicketDone)
        return;
    m_webApiTicketHandle = payload.m_hAuthTicket;
    PfnTicket pfnDone = std::move(m_pfnWebApiTicketDone);
    m_pfnWebApiTicketDone = nullptr;
    const bool fOk = payload.m_eResult == steam::kResultOk && payload.m_cubTicket >= 0 &&
                     payload.m_cubTicket <= steam::kcbWebApiTicketMax;
    if (fOk) {
        pfnDone(payload.m_rgubTicket, uint32_t(payload.m_cubTicket), true);
        return;
    }
    LogChannel(kszSteamChannel, "Unable to get session ticket %d", int(payload.m_eResult));
    pfnDone(nullptr, 0, false);
}

void QvSteamImpl::CancelSessionTicket()
{
    steam::ISteamUser *puser = m_fInitialized ? P<steam::ISteamUser>(kSteamUser) : nullptr;
    if (!puser || m_webApiTicketHandle == 0)
        return;
    puser->CancelAuthTicket(m_webApiTicketHandle);
    // A ticket is given back once; a second cancel has nothing left to cancel.
    m_webApiTicketHandle = 0;
}

bool QvSteamImpl::RequestEncryptedAppTicket(PfnTicket pfnDone, const void *pvData, uint32_t cbData)
{
    steam::ISteamUser *puser = m_fInitialized ? P<steam::ISteamUser>(kSteamUser) : nullptr;
    if (!puser)
        return false;
    const int64_t now = m_pfnTicks();
    if (!m_cachedAppTicket.empty() && now - m_lastAppTicketRequest < kAppTicketReuseTicks) {
        pfnDone(m_cachedAppTicket.data(), uint32_t(m_cachedAppTicket.size()), true);
        return true;
    }
    m_lastAppTicketRequest = now;
    const std::vector<uint8_t> data(static_cast<const uint8_t *>(pvData),
                                    static_cast<const uint8_t *>(pvData) + (pvData ? cbData : 0));
    const uint64_t hCall = puser->RequestEncryptedAppTicket(data.data(), int(data.size()));
    // A request still pending is superseded; its callers get this request's answer instead.
    m_appTicketWaiters.push_back(std::move(pfnDone));
    m_appTicketResult.Set(hCall, [this](const steam::EncryptedAppTicketResponse_t &payload, bool) {
        std::vector<PfnTicket> waiters = std::move(m_appTicketWaiters);
        m_appTicketWaiters.clear();
        uint8_t abTicket[kcbAppTicketMax];
        uint32_t cbTicket = 0;
        steam::ISteamUser *puserNow = P<steam::ISteamUser>(kSteamUser);
        const bool fOk = payload.m_eResult == steam::kResultOk && puserNow &&
                         puserNow->GetEncryptedAppTicket(abTicket, kcbAppTicketMax, &cbTicket) &&
                         cbTicket <= kcbAppTicketMax;
        if (fOk)
            m_cachedAppTicket.assign(abTicket, abTicket + cbTicket);
        for (PfnTicket &pfnWaiter : waiters) {
            if (fOk)
                pfnWaiter(m_cachedAppTicket.data(), uint32_t(m_cachedAppTicket.size()), true);
            else
                pfnWaiter(nullptr, 0, false);
        }
    });
    if (hCall == 0) {
        // No call was made: nobody would ever answer the waiters.
        std::vector<PfnTicket> waiters = std::move(m_appTicketWaiters);
        m_appTicketWaiters.clear();
        for (PfnTicket &pfnWaiter : waiters)
            pfnWaiter(nullptr, 0, false);
    }
    return true;
}

} // namespace qv
