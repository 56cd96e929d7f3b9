#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/core/frameclock.h"
#include "ne/core/identity.h"
#include "ne/core/hashname.h"
#include "ne/core/md5.h"
#include "ne/file/packheader.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"
#include "ne/input/usermgr.h"
#include "ne/coop/coopmode.h"
#include "ne/online/hashnames.h"
#include "ne/online/httpclient.h"
#include "ne/online/httprequest.h"
#include "ne/online/netconfig.h"
#include "ne/online/netstate.h"
#include "ne/online/tnwnet.h"
#include "ne/script/signalhub.h"
#include "ne/world/gamemode.h"

#include <algorithm>
#include <cstring>
#include <string>

// When and how the store's sources are fetched from the configuration server, and how their
// answers are taken in on the main thread.

namespace {

constexpr char kszLogChannel[] = "OnlineConfig";
constexpr char kszLatestFile[] = "wispenconfig_7.data";
constexpr int kiWorkerConfig = 0;
constexpr int32_t kSignalNetconfigUpdated = 174;
constexpr int kPackKindConfig = 1;
constexpr int kPackSlotDownloaded = 31;
constexpr int32_t kPackStateLoaded = 6;

constexpr uint64_t kkeyPeriod = 0xff904820cac50535;   // seconds between Latest requests
constexpr uint64_t kkeyRetryCap = 0xccf4ce1ae21d864f; // seconds, the longest retry delay
constexpr float kdtPeriodDefault = 1800.0f;
constexpr float kdtRetryCapDefault = 600.0f;
constexpr float kdtRetryFirst = 15.0f;
constexpr uint64_t khashSagewindRecordFast = 0x1085e9f04a374f5d; // a record that refreshes at the cap

// The content that a world asks for: name and mode (-1 skipped, 0 always, 1 in the co-op mode).
struct SDownloadedContent
{
    const char *pszName;
    int32_t mode;
};
constexpr SDownloadedContent kadownloaded[] = {{"downloaded.sprig", 0}};

uint64_t UsNow()
{
    return uint64_t(g_frameclock.m_usUtc);
}

float FloatValue(const CNetConfigManager *pmgr, uint64_t key, float rDefault)
{
    CVariant varDefault;
    varDefault.AssignFloat(rDefault);
    CVariant var;
    return pmgr->GetValue(CFGDK_Latest, key, varDefault, &var).GetFloat();
}

// The setting's text when it is set and not empty.
void ReadUrlSetting(const char *pszName, CStr *pstr)
{
    std::string str;
    if (qv::FServicesCreated()) {
        if (qv::IQvSettings *psettings = qv::GetSettings())
            psettings->GetString(pszName, qv::kSectionRoot, &str);
    }
    if (!str.empty())
        *pstr = CStr(str.c_str());
}

const char *PszEnvironmentName(int32_t environment)
{
    return environment == 1 ? "fqa" : environment == 2 ? "prod" : "dev";
}

} // namespace

CNetConfigManager::~CNetConfigManager()
{
    // A fetch still in flight completes into its source; the client outlives the store.
    if (m_preqPacks && --m_preqPacks->refcount == 0)
        delete m_preqPacks;
    m_preqPacks = nullptr;
}

void CNetConfigManager::Init()
{
    ReadUrlSetting(kszConfigDevUrlSetting, &m_strDevUrl);
    ReadUrlSetting(kszConfigProdUrlSetting, &m_strProdUrl);
    CPackReq *preq = PPackReqNew(&g_packpager, kPackKindConfig, 0.0f);
    if (m_preqPacks && --m_preqPacks->refcount == 0)
        delete m_preqPacks;
    m_preqPacks = preq;
    if (preq)
        g_packpager.InsertReq(preq);
}

int32_t CNetConfigManager::EffectiveEnvironment() const
{
    const int32_t environment = PTnwNet()->m_environmentCopy;
    if (environment == -1 || environment == 3 || environment == 4)
        return g_gametextlanguage.m_productKind != 0 ? 2 : 0;
    return environment;
}

CStr CNetConfigManager::GetServerBaseUrl() const
{
    const int32_t environment = PTnwNet()->m_environmentCopy;
    bool fProd = g_gametextlanguage.m_productKind != 0;
    if (environment == 0)
        fProd = false;
    else if (environment == 1)
        fProd = true;
    return fProd ? m_strProdUrl : m_strDevUrl;
}

bool CNetConfigManager::FDownloadsSettled() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_cOutstanding <= 0 && !m_fResultsPending && !m_fSharedMergePending;
}

void CNetConfigManager::StartFetch(int32_t source)
{
    SSource &src = m_asource[source];
    if (src.busy)
        return;
    src.busy = true;
    ++m_cOutstanding;
    src.psink = new CHttpMemorySink;
    src.psink->m_cbMax = kcbConfigBodyMax;
    const int32_t environment = EffectiveEnvironment();
    src.environmentUsed = environment;

    CStr strUrl = GetServerBaseUrl();
    const CStr strSharedKey = m_keyShared.TextForm();
    if (source == CFGDK_Shared) {
        CStr strFile;
        CStr::Format(&strFile, "%s.data", strSharedKey.Psz());
        strUrl.AppendSz(strFile.Psz());
    } else {
        strUrl.AppendSz(kszLatestFile);
    }
    strUrl.AppendSz("?env=");
    strUrl.AppendSz(PszEnvironmentName(environment));
    strUrl.AppendSz("&bid=");
    strUrl.AppendSz(g_gametextlanguage.PBuildId()->Psz());
    if (source == CFGDK_Shared) {
        strUrl.AppendSz("&keyc=");
        strUrl.AppendSz(strSharedKey.Psz());
    }
    if (!src.data.keyFile.FEmpty()) {
        strUrl.AppendSz("&keyh=");
        strUrl.AppendSz(src.data.keyFile.TextForm().Psz());
    }
    const CStr &strAccount = PTnwNet()->m_strConfigAccountText;
    if (!strAccount.FEmpty()) {
        strUrl.AppendSz("&pid=");
        strUrl.AppendSz(strAccount.Psz());
    }

    src.preq = new CHttpRequest;
    src.preq->m_method = kHttpGet;
    src.preq->m_strUrl = strUrl;
    src.preq->m_psink = src.psink;
    src.preq->m_pfnDone = OnFetchDone;
    src.preq->m_nUser = reinterpret_cast<uintptr_t>(&src);
    // A request the client cannot take completes at once as failed, which frees the source.
    m_phttp->Enqueue(kiWorkerConfig, src.preq);
}

void CNetConfigManager::OnFetchDone(uintptr_t nUser, CHttpRequest *preq)
{
    auto *psrc = reinterpret_cast<SSource *>(nUser);
    CNetConfigManager *pmgr = psrc->powner;
    const bool fResponse = preq->m_state == kHttpDone;
    CAry<uint8_t> arybRaw(MEMK_Network);
    CAry<char> arychText(MEMK_Network);
    bool fDecoded = true;
    if (fResponse) {
        arybRaw.Swap(psrc->psink->m_aryb);
        if (arybRaw.C() > 0)
            fDecoded = DecodeResponse(reinterpret_cast<const char *>(arybRaw.m_pv), arybRaw.C(), &arychText);
    }
    uint8_t abDigest[kcbConfigDigest];
    SMd5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, arybRaw.m_pv, uint32_t(arybRaw.C()));
    Md5Final(&ctx, abDigest);

    std::lock_guard<std::recursive_mutex> lock(pmgr->m_mutex);
    if (fResponse) {
        std::memcpy(psrc->abDigestResponse, abDigest, kcbConfigDigest);
        psrc->arybResponse.m_c = 0;
        if (fDecoded)
            psrc->arybResponse.AppendBytes(arychText.C(), arychText.m_pv);
    }
    psrc->hasResponse = fResponse;
    psrc->decodeSucceeded = fDecoded;
    psrc->completed = true;
    pmgr->m_fResultsPending = true;
    delete psrc->psink;
    psrc->psink = nullptr;
    delete psrc->preq; // the client no longer touches the record once its callback runs
    psrc->preq = nullptr;
    psrc->busy = false;
    --pmgr->m_cOutstanding;
}

void CNetConfigManager::RequestLatest()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    StartFetch(CFGDK_Latest);
}

void CNetConfigManager::SetSharedKey(const SConfigKey &key)
{
    if (key == m_keyShared && !m_fSharedMergePending)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_keyShared = key;
    MergeShared();
}

void CNetConfigManager::MergeShared()
{
    SSource &shared = m_asource[CFGDK_Shared];
    if (shared.busy) {
        m_fSharedMergePending = true;
        return;
    }
    const SOnlineConfigData &latest = m_asource[CFGDK_Latest].data;
    if (m_keyShared == latest.keyContent)
        shared.data.CopyFrom(latest);
    else
        StartFetch(CFGDK_Shared);
}

void CNetConfigManager::TakeResult(int32_t source)
{
    SSource &src = m_asource[source];
    uint8_t abDigest[kcbConfigDigest];
    CAry<uint8_t> arybText(MEMK_Network);
    bool fResponse, fDecoded;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!src.completed)
            return;
        std::memcpy(abDigest, src.abDigestResponse, kcbConfigDigest);
        arybText.Swap(src.arybResponse);
        fResponse = src.hasResponse;
        fDecoded = src.decodeSucceeded;
        src.completed = false;
    }
    if (fResponse && source == CFGDK_Latest)
        m_cFailure = 0;

    bool fTaken = false;
    if (fResponse && fDecoded) {
        if (std::memcmp(abDigest, src.data.abDigest, kcbConfigDigest) == 0 ||
            (arybText.C() == 0 && src.data.loaded)) {
            src.data.loadTime = UsNow();
            fTaken = true;
        } else {
            SOnlineConfigData data;
            fTaken = data.Parse(abDigest, reinterpret_cast<const char *>(arybText.m_pv), arybText.C(), UsNow());
            if (fTaken)
                src.data.CopyFrom(data);
            else
                qv::LogChannel(kszLogChannel, "Configuration of source %d does not parse", source);
        }
    }
    if (!fTaken) {
        if (source == CFGDK_Latest) {
            // Only a transport failure backs off; a server that answers nonsense is not retried sooner.
            if (!fResponse)
                ++m_cFailure;
        } else {
            src.data.Reset();
        }
    }
}

void CNetConfigManager::Refresh()
{
    if (PNetworkState()->FUp() && g_usermgr.m_idleState != kIdleLongIdle) {
        float dtPeriod = FloatValue(this, kkeyPeriod, kdtPeriodDefault);
        if (m_cFailure > 0) {
            const int cShift = std::min(m_cFailure, 32) - 1;
            dtPeriod = std::min(float(double(kdtRetryFirst) * double(uint64_t(1) << cShift)),
                                FloatValue(this, kkeyRetryCap, kdtRetryCapDefault));
        } else if (FIsSagewindMode() && g_psgwrecCurrent && g_psgwrecCurrent->hashName == khashSagewindRecordFast) {
            dtPeriod = FloatValue(this, kkeyRetryCap, kdtRetryCapDefault);
        }
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const SSource &latest = m_asource[CFGDK_Latest];
        const bool fEnvironmentChanged = !latest.busy && EffectiveEnvironment() != latest.environmentUsed;
        const uint64_t usNow = UsNow();
        const uint64_t usPeriod = uint64_t(int64_t(dtPeriod * 1000.0f)) * 1000;
        if (usPeriod < usNow - m_usLastRequest || fEnvironmentChanged) {
            StartFetch(CFGDK_Latest);
            m_usLastRequest = usNow;
        }
    }

    if (!m_fResultsPending)
        return;
    TakeResult(CFGDK_Latest);
    TakeResult(CFGDK_Shared);
    if (m_fSharedMergePending) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_fSharedMergePending = false;
        MergeShared();
    }
    bool fStillPending;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        fStillPending = m_asource[CFGDK_Latest].completed || m_asource[CFGDK_Shared].completed;
        m_fResultsPending = fStillPending;
    }
    if (!fStillPending)
        FireSignalNoArgs(&g_signalhub, kSignalNetconfigUpdated);
}

void CNetConfigManager::RequestDownloadedPacks()
{
    if (!m_preqPacks)
        return;
    g_packpager.ClearReqEntries(m_preqPacks);
    for (const SDownloadedContent &content : kadownloaded) {
        if (content.mode == -1 || (content.mode == 1 && !FIsSagewindMode()))
            continue;
        const uint64_t hash = uint64_t(HashName(content.pszName));
        CPackHeader *pheader = PPackHeaderFind(hash);
        if (!pheader)
            continue;
        RegisterHashName(content.pszName, true);
        g_packpager.AddReqEntry(m_preqPacks, hash, kPackSlotDownloaded);
    }
}

bool CNetConfigManager::FDownloadedPacksLoaded() const
{
    if (!m_preqPacks)
        return false;
    for (int i = 0; i < m_preqPacks->m_aryentry.C(); ++i) {
        if (m_preqPacks->EntryPackLoaded(i) < kPackStateLoaded)
            return false;
    }
    return true;
}

void CNetConfigManager::ClearDownloadedPacks()
{
    if (m_preqPacks)
        g_packpager.ClearReqEntries(m_preqPacks);
}
