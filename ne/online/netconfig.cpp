#include "ne/online/netconfig.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/coop/netsession.h"
#include "ne/core/allocstack.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/identity.h"
#include "ne/online/httpclient.h"
#include "ne/online/httprequest.h"

#include <cstring>

namespace {

constexpr char kszLogChannel[] = "OnlineConfig";
// Hosts in the reserved ".invalid" domain until the settings name the real servers.
constexpr char kszDevUrlDefault[] = "https://config-dev.quillmarch.invalid/";
constexpr char kszProdUrlDefault[] = "https://config.quillmarch.invalid/";
constexpr uint64_t kusFresh = 86400000000ull; // 24 hours

constexpr uint64_t kkeyMatchmakerPort = 0x6a48e440ddaa;
constexpr uint64_t kkeyMatchmakerPortBeta = 0x281b7be4ae0e363d;
constexpr uint64_t kkeyMatchmakerPortFocus = 0xd2d7e138c50556e5;
constexpr uint64_t kkeyRendezvousPort = 0xe3820d9cf6acdff5;
constexpr int32_t kportMatchmakerDefault = 20465;
constexpr int32_t kportRendezvousDefault = 20471;
constexpr int kProductKindBeta = 8;
constexpr int kProductKindFocus = 1;

bool FIsEnumOn(int32_t value)
{
    return value == 2 || value == 3;
}

CVariant VarInt(int32_t n)
{
    CVariant var;
    var.AssignInt(n);
    return var;
}

} // namespace

bool SConfigKey::operator==(const SConfigKey &key) const
{
    if (kind != key.kind)
        return false;
    if (kind == 0)
        return std::memcmp(ab, key.ab, 16) == 0;
    if (kind == 1)
        return std::memcmp(ab, key.ab, 32) == 0;
    return true;
}

bool SConfigKey::FEmpty() const
{
    if (kind != 0 && kind != 1)
        return true;
    const int cb = kind == 0 ? 16 : 32;
    for (int i = 0; i < cb; ++i) {
        if (ab[i] != 0)
            return false;
    }
    return true;
}

CStr SConfigKey::TextForm() const
{
    const int cb = kind == 0 ? 16 : kind == 1 ? 32 : 0;
    char sz[65];
    for (int i = 0; i < cb; ++i)
        std::snprintf(sz + 2 * i, 3, "%02x", ab[i]);
    sz[2 * cb] = 0;
    return CStr(sz);
}

// The values map starts with its 53 buckets on the first insertion and grows as every map does.
SOnlineConfigData::SOnlineConfigData() = default;

void SOnlineConfigData::Reset()
{
    for (CStr &str : astrMotd)
        str = CStr();
    for (CStr &str : astrHost)
        str = CStr();
    for (SConfigStoreLabel &label : astorelabel)
        label = SConfigStoreLabel();
    cStoreLabel = kcConfigStoreLabel;
    vcountryregion.clear();
    std::memset(abDigest, 0, sizeof(abDigest));
    keyFile = SConfigKey();
    keyContent = SConfigKey();
    loaded = false;
    loadTime = 0;
    values.Clear();
    aryValue.clear();
}

void SOnlineConfigData::CopyFrom(const SOnlineConfigData &data)
{
    if (&data == this)
        return;
    for (int i = 0; i < kcMotdLanguage; ++i)
        astrMotd[i] = data.astrMotd[i];
    for (int i = 0; i < kcConfigHost; ++i)
        astrHost[i] = data.astrHost[i];
    for (int i = 0; i < kcConfigStoreLabel; ++i)
        astorelabel[i] = data.astorelabel[i];
    cStoreLabel = data.cStoreLabel;
    vcountryregion = data.vcountryregion;
    std::memcpy(abDigest, data.abDigest, sizeof(abDigest));
    keyFile = data.keyFile;
    keyContent = data.keyContent;
    loaded = data.loaded;
    loadTime = data.loadTime;
    values.CopyFrom(data.values);
    aryValue = data.aryValue;
}

const CVariant *SOnlineConfigData::PValue(uint64_t key) const
{
    const uint64_t *pi = values.PFind(FoldKey64(key), key);
    return pi ? &aryValue[size_t(*pi)] : nullptr;
}

void SOnlineConfigData::StoreValue(uint64_t key, const CVariant &var)
{
    if (const uint64_t *pi = values.PFind(FoldKey64(key), key)) {
        aryValue[size_t(*pi)].Assign(var);
        return;
    }
    values.Insert(FoldKey64(key), key, uint64_t(aryValue.size()));
    aryValue.push_back(var);
}

CNetConfigManager::CNetConfigManager()
    : m_phttp(PHttpClient()), m_strDevUrl(kszDevUrlDefault), m_strProdUrl(kszProdUrlDefault)
{
    refcount = 1;
    for (int i = 0; i < CFGDK_Max; ++i) {
        m_asource[i].powner = this;
        m_asource[i].source = i;
    }
}

CAllocStack g_allocstackOnlineConfig;

namespace {

struct SOnlineConfigScratch
{
    SOnlineConfigScratch()
    {
        g_allocstackOnlineConfig.m_memk = MEMK_OidTable;
        g_allocstackOnlineConfig.m_cbBlock = kcbOnlineConfigScratchBlock;
    }
};
const SOnlineConfigScratch s_onlineconfigscratch;

} // namespace

CNetConfigManager *PNetConfigManager()
{
    // Never destroyed: a fetch still running on an HTTP worker when the process ends completes
    // into the store, which must then still be there.
    static CNetConfigManager *const s_pnetconfig = new CNetConfigManager;
    return s_pnetconfig;
}

const CVariant *CNetConfigManager::PValue(int32_t source, uint64_t key) const
{
    return source >= 0 && source < CFGDK_Max ? m_asource[source].data.PValue(key) : nullptr;
}

CVariant &CNetConfigManager::GetValue(int32_t source, uint64_t key, const CVariant &varDefault,
                                      CVariant *pvarOut) const
{
    const CVariant *pvar = PValue(source, key);
    pvarOut->Assign(pvar ? *pvar : varDefault);
    return *pvarOut;
}

bool CNetConfigManager::FIsEnabled(int32_t source, uint64_t key, int32_t stateDefault) const
{
    const CVariant *pvar = PValue(source, key);
    if (!pvar)
        return FIsEnumOn(stateDefault);
    if (FIsEnumType(pvar->type))
        return FIsEnumOn(int32_t(uint32_t(pvar->payload)));
    return pvar->payload != 0;
}

bool CNetConfigManager::CheckFatal(int32_t source, uint64_t key, bool fDefault) const
{
    CVariant varDefault;
    varDefault.AssignBool(fDefault);
    CVariant var;
    const bool fFatal = GetValue(source, key, varDefault, &var).GetInt() != 0;
    qv::LogChannel(kszLogChannel, "Check 0x%llx in source %d: the failure is %s", (unsigned long long)key,
                   source, fFatal ? "fatal" : "not fatal");
    return fFatal;
}

bool CNetConfigManager::FIsFresh() const
{
    const SOnlineConfigData &data = m_asource[CFGDK_Latest].data;
    return data.loaded && m_cFailure <= 0 && data.loadTime + kusFresh >= uint64_t(g_frameclock.m_usUtc);
}

bool CNetConfigManager::FIsUsable() const
{
    if (PNetSession()->m_slotIndex != 0 && m_asource[CFGDK_Shared].data.loaded)
        return true;
    return FIsFresh();
}

CStr CNetConfigManager::GetMotd() const
{
    const int language = g_gametextlanguage.m_languageText;
    if (language < 0 || language >= kcMotdLanguage)
        return CStr();
    return m_asource[CFGDK_Latest].data.astrMotd[language];
}

CStr CNetConfigManager::GetMatchmakerHost() const
{
    const SOnlineConfigData &data = m_asource[CFGDK_Latest].data;
    const int productKind = g_gametextlanguage.m_productKind;
    const CStr *pstr = &data.astrHost[kiHostMatchmaker];
    if (productKind == kProductKindBeta)
        pstr = &data.astrHost[kiHostMatchmakerBeta];
    else if (productKind == kProductKindFocus)
        pstr = &data.astrHost[kiHostMatchmakerFocus];
    return pstr->FEmpty() ? data.astrHost[kiHostMatchmaker] : *pstr;
}

uint16_t CNetConfigManager::GetMatchmakerPort() const
{
    const int productKind = g_gametextlanguage.m_productKind;
    CVariant var;
    int32_t port = 0;
    if (productKind == kProductKindBeta)
        port = GetValue(CFGDK_Latest, kkeyMatchmakerPortBeta, VarInt(0), &var).GetInt();
    else if (productKind == kProductKindFocus)
        port = GetValue(CFGDK_Latest, kkeyMatchmakerPortFocus, VarInt(0), &var).GetInt();
    if (port == 0)
        port = GetValue(CFGDK_Latest, kkeyMatchmakerPort, VarInt(kportMatchmakerDefault), &var).GetInt();
    return uint16_t(port);
}

uint16_t CNetConfigManager::GetRendezvousPort() const
{
    CVariant var;
    return uint16_t(
        GetValue(CFGDK_Latest, kkeyRendezvousPort, VarInt(kportRendezvousDefault), &var).GetInt());
}

CStr CNetConfigManager::ConfigMd5Display() const
{
    static constexpr char s_achSourceLetter[CFGDK_Max] = {'L', 'S'}; // "Latest", "Shared"
    CStr strOut;
    for (int i = 0; i < CFGDK_Max; ++i) {
        const SOnlineConfigData &data = m_asource[i].data;
        if (!data.loaded)
            continue;
        if (!strOut.FEmpty())
            strOut.AppendSz(" ");
        const CStr strKey = data.keyContent.TextForm();
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%c: %.8s", s_achSourceLetter[i], strKey.Psz());
        strOut.AppendSz(sz);
    }
    return strOut;
}

void CNetConfigManager::RegisterKey(int32_t kind, const char *pszKey)
{
    if (!pszKey)
        return;
    const uint64_t key = uint64_t(HashName(pszKey));
    if (!m_mpKeyKind.PFind(FoldKey64(key), key))
        m_mpKeyKind.Insert(FoldKey64(key), key, uint64_t(uint32_t(kind)));
}

int32_t CNetConfigManager::RegisteredKind(uint64_t key) const
{
    const uint64_t *pvalue = m_mpKeyKind.PFind(FoldKey64(key), key);
    return pvalue ? int32_t(uint32_t(*pvalue)) : -1;
}
