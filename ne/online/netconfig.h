#pragma once

#include "ne/core/ary.h"
#include "ne/core/hashmap.h"
#include "ne/core/str.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/variant.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CAllocStack;
class CHttpClient;
class CHttpMemorySink;
class CHttpRequest;
class CPackReq;

// The sources of server-tunable values.
enum cfgdk : int32_t
{
    CFGDK_Latest = 0, // this build's current configuration
    CFGDK_Shared = 1, // the configuration of the co-op session's host
    CFGDK_Max = 2,
};

constexpr int32_t kcidNetConfigManager = 690;
constexpr int kcbConfigDigest = 16;
constexpr int kcMotdLanguage = 31;
constexpr int kcConfigStoreLabel = 12;
constexpr int kcbConfigBodyMax = 1 << 20; // a configuration response larger than this is refused

// The hosts of a configuration, in this order.
enum : int
{
    kiHostMatchmaker,
    kiHostMatchmakerBeta,
    kiHostMatchmakerFocus,
    kiHostCoord,
    kiHostRendezvous,
    kcConfigHost,
};

// The content key of a configuration: kind -1 none, 0 a 16-byte digest, 1 a 32-byte value.
struct SConfigKey
{
    int32_t kind = -1;
    uint8_t ab[32] = {};

    bool operator==(const SConfigKey &key) const;
    // Kind not 0 or 1, or every data byte zero.
    bool FEmpty() const;
    // Lower-case hexadecimal: 32 digits for kind 0, 64 for kind 1, empty otherwise.
    CStr TextForm() const;
};

struct SConfigStoreLabel
{
    int32_t serviceLabel = -1;
    CStr strProductLabel;
    bool fPresent = false;
};

struct SConfigCountryRegion
{
    CStr strCountry; // 2 characters
    int32_t region;  // 0..3 or -1
};

// One parsed configuration. Main thread.
struct SOnlineConfigData
{
    SOnlineConfigData();
    SOnlineConfigData(const SOnlineConfigData &) = delete;
    SOnlineConfigData &operator=(const SOnlineConfigData &) = delete;

    // Every field of the other data; the other is unchanged.
    void CopyFrom(const SOnlineConfigData &data);
    // Back to the constructed state.
    void Reset();
    // Replaces the data by the configuration in the text (decoded JSON) that came in a response
    // with the digest. False when the text is not JSON or has no "wispenconfig" object.
    bool Parse(const uint8_t abDigestResponse[kcbConfigDigest], const char *pch, int cch, uint64_t usNow);

    // Null when the key has no value.
    const CVariant *PValue(uint64_t key) const;
    // Enters or replaces the key's value.
    void StoreValue(uint64_t key, const CVariant &var);

    CStr astrMotd[kcMotdLanguage];
    CStr astrHost[kcConfigHost];
    SConfigStoreLabel astorelabel[kcConfigStoreLabel];
    int32_t cStoreLabel = kcConfigStoreLabel;
    std::vector<SConfigCountryRegion> vcountryregion;
    uint8_t abDigest[kcbConfigDigest] = {};
    SConfigKey keyFile;
    SConfigKey keyContent;
    bool loaded = false;   // the data came from a successful parse
    uint64_t loadTime = 0; // microseconds of wall time when parsed or last confirmed
    CHashMap values;       // key -> index into aryValue, bucket by the folded key
    std::vector<CVariant> aryValue;
};

// The store that every component reads its server-tunable values from, with a default of its
// own for every key, so that a missing key, an absent server or an offline player all give the
// built-in behaviour; and the machinery that fetches the values from the configuration server.
// Readers and the per-frame refresh run on the main thread without the lock; the HTTP worker's
// completion touches only the fetch fields, under the lock.
class CNetConfigManager : public CBasic
{
public:
    QM_CLASS_IDENTITY(kcidNetConfigManager)

    struct SSource
    {
        SOnlineConfigData data;
        CHttpMemorySink *psink = nullptr; // of the fetch in flight
        CHttpRequest *preq = nullptr;
        bool busy = false;
        CAry<uint8_t> arybResponse{MEMK_Network}; // the decoded body of the last completed fetch
        uint8_t abDigestResponse[kcbConfigDigest] = {};
        int32_t environmentUsed = -1;
        bool hasResponse = false;
        bool decodeSucceeded = false;
        bool completed = false;
        CNetConfigManager *powner = nullptr;
        int32_t source = 0;
    };

    CNetConfigManager();
    ~CNetConfigManager() override;

    // Readers.
    // Writes the source's value under the key into *pvarOut, or the default when the source
    // has none (or the source index is not a cfgdk value), and returns *pvarOut.
    CVariant &GetValue(int32_t source, uint64_t key, const CVariant &varDefault, CVariant *pvarOut) const;
    // A switch: a stored enum value is on when it is 2 or 3, any other stored value when it is
    // not zero; without a value the default state decides the same way as an enum.
    bool FIsEnabled(int32_t source, uint64_t key, int32_t stateDefault) const;
    // Whether the caller's failure is fatal: the key read as a bool with the default. The
    // verdict is logged and returned; the caller decides how to stop.
    bool CheckFatal(int32_t source, uint64_t key, bool fDefault) const;
    // Latest is loaded, has no failures and was loaded or confirmed at most 24 hours ago.
    bool FIsFresh() const;
    // The session runs on the host's configuration and Shared is loaded; else FIsFresh.
    bool FIsUsable() const;
    CStr GetMotd() const;
    bool FHasMotd() const { return !GetMotd().FEmpty(); }
    CStr GetMatchmakerHost() const;
    CStr GetCoordHost() const { return m_asource[CFGDK_Latest].data.astrHost[kiHostCoord]; }
    CStr GetRendezvousHost() const { return m_asource[CFGDK_Latest].data.astrHost[kiHostRendezvous]; }
    uint16_t GetMatchmakerPort() const;
    uint16_t GetRendezvousPort() const;
    // "L: 1a2b3c4d S: ..." for the loaded sources; empty when none is.
    CStr ConfigMd5Display() const;
    // Names a key that content reads (the task graph's keys are kind 1), by the name hash of
    // its text; a key named again keeps its first kind.
    void RegisterKey(int32_t kind, const char *pszKey);
    // The kind a key was registered with, -1 when it was not.
    int32_t RegisteredKind(uint64_t key) const;

    // Fetching.
    // Start-up phase 2, after the HTTP client is open: the base URLs from the settings and the
    // downloaded-content pack request.
    void Init();
    // Once per frame on the main thread, after the controller poll.
    void Refresh();
    // A Latest fetch now; the periodic schedule is not moved.
    void RequestLatest();
    // The content key that the co-op session's host announced.
    void SetSharedKey(const SConfigKey &key);
    // The development or production base URL for the current environment.
    CStr GetServerBaseUrl() const;
    // The environment the fetches use: the network's, with unknown ones mapped by product kind.
    int32_t EffectiveEnvironment() const;
    // Nothing outstanding, no result waiting and no shared merge pending.
    bool FDownloadsSettled() const;

    // Downloaded content packs wanted while a world runs.
    void RequestDownloadedPacks();
    bool FDownloadedPacksLoaded() const;
    void ClearDownloadedPacks();

    // Base64url RSA-OAEP blocks under the program's key into the plain text, NUL-terminated. All
    // or nothing: false, the output empty, for text that does not decode, ciphertext that is
    // not a whole number of key blocks, a block that does not decrypt, or a plain text shorter
    // than 2 bytes or not shorter than the ciphertext.
    static bool DecodeResponse(const char *pchText, int cchText, CAry<char> *paryOut);

    CPackReq *m_preqPacks = nullptr; // counted
    bool m_fSharedMergePending = false;
    uint64_t m_usLastRequest = 0;
    int32_t m_cFailure = 0;
    mutable std::recursive_mutex m_mutex; // the sources' fetch fields and the counters below
    int32_t m_cOutstanding = 0;
    bool m_fResultsPending = false;
    SConfigKey m_keyShared;
    SSource m_asource[CFGDK_Max];
    CHttpClient *m_phttp; // the client the fetches go to; the program's own by default
    // The configuration servers' base URLs, each ending in "/": the settings' at Init, until then
    // hosts in the reserved ".invalid" domain.
    CStr m_strDevUrl;
    CStr m_strProdUrl;
    CHashMap m_mpKeyKind; // registered key hash -> kind

private:
    // Null when the source has no value under the key or is not a cfgdk value.
    const CVariant *PValue(int32_t source, uint64_t key) const;
    // With the lock held.
    void StartFetch(int32_t source);
    static void OnFetchDone(uintptr_t nUser, CHttpRequest *preq);
    void TakeResult(int32_t source);
    void MergeShared();
};

CNetConfigManager *PNetConfigManager();

// The online configuration's scratch allocator, built before main: charged to category 147,
// new blocks of 0x8000 bytes.
constexpr uint64_t kcbOnlineConfigScratchBlock = 0x8000;
extern CAllocStack g_allocstackOnlineConfig;

// Settings that name the configuration servers' base URLs.
constexpr char kszConfigDevUrlSetting[] = "ConfigServerDevUrl";
constexpr char kszConfigProdUrlSetting[] = "ConfigServerProdUrl";
