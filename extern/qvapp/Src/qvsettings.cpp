#include "extern/qvapp/Src/qvsettings.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvregistry.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings_text.h"
#include "extern/standin/registry/registry.h"
#include "ne/core/servicelinks.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace qv {
namespace {

constexpr char kszChannel[] = "Settings";
constexpr const char *kapszSection[kcSettingsSection] = {"", "Graphics", "VR", "Input", "Eyetracking"};
constexpr int kcDisplayRecordBlock = 3;
constexpr float kFloatScale = 1000.0f;
constexpr float kFloatUnscale = 0.001f;

// The stored form of a float: times 1000, truncated toward zero, within the 32-bit range.
int32_t IntOfFloat(float value)
{
    const double scaled = std::trunc(double(value) * kFloatScale);
    if (std::isnan(scaled))
        return 0;
    if (scaled >= double(INT32_MAX))
        return INT32_MAX;
    if (scaled <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(scaled);
}

// One cache entry serves both kinds: a text write changes only the text, an integer write only
// the integer.
struct SCacheEntry
{
    int32_t value = 0;
    std::string text;
};

class QvSettingsImpl final : public IQvSettings
{
public:
    QvSettingsImpl();

    bool Init() override;
    bool GetStringOrDefault(const char *pszName, int section, std::string *pOut,
                            const char *pszDefault) override;
    bool GetString(const char *pszName, int section, std::string *pOut) override;
    bool GetBoolOrDefault(const char *pszName, int section, bool *pOut, const bool *pDefault) override;
    bool GetBool(const char *pszName, int section, bool *pOut) override;
    bool GetFloatOrDefault(const char *pszName, int section, float *pOut, const float *pDefault) override;
    bool GetFloat(const char *pszName, int section, float *pOut) override;
    bool GetUIntOrDefault(const char *pszName, int section, uint32_t *pOut,
                          const uint32_t *pDefault) override;
    bool GetUInt(const char *pszName, int section, uint32_t *pOut) override;
    bool GetIntOrDefault(const char *pszName, int section, int32_t *pOut, const int32_t *pDefault) override;
    bool GetInt(const char *pszName, int section, int32_t *pOut) override;
    bool ReadDisplayRecord(SQvGraphicsConfig *pConfig, bool fSecondSection) override;
    bool SetString(const char *pszName, int section, const char *pszValue) override;
    bool SetBool(const char *pszName, int section, bool fValue) override
    {
        return SetInt(pszName, section, fValue);
    }
    bool SetFloat(const char *pszName, int section, float value) override
    {
        return SetInt(pszName, section, IntOfFloat(value));
    }
    bool SetUInt(const char *pszName, int section, uint32_t value) override
    {
        return SetInt(pszName, section, int32_t(value));
    }
    bool SetInt(const char *pszName, int section, int32_t value) override;
    bool WriteDisplayRecord(const SQvGraphicsConfig &config, bool fSecondSection) override;
    int MatchPreset(const SQvGraphicsConfig &config) override;
    void ApplyPreset(int level, SQvGraphicsConfig *pConfig) override;
    const SQvSettingKey *FindKey(const char *pszName) const override
    {
        return PFindSettingKey(m_keys, pszName);
    }
    void ForEachKey(SQvGraphicsConfig *pConfig, PfnSettingKey pfn, void *pvContext) const override;
    bool WriteSettingsText(const SQvGraphicsConfig &config, std::string *pOut) const override
    {
        WriteSettingsTextOf(m_keys, config, pOut);
        return true;
    }
    bool ParseSettingsText(SQvGraphicsConfig *pOut, const char *pszText, std::string *pErrors) const override
    {
        return ParseSettingsTextOf(m_keys, pOut, pszText, pErrors);
    }
    SQvGraphicsConfig *PDisplayRecordBlock() override { return m_pBlock.get(); }
    void SetTextureArchiveQuery(const IQvTextureArchiveQuery *pQuery) override { m_pTextureQuery = pQuery; }
    const IQvTextureArchiveQuery *PTextureArchiveQuery() const override { return m_pTextureQuery; }

private:
    // The registry key of a section and the cache key of a value; false for a bad section, a
    // null name or a path too long for the registry.
    bool FLocate(const char *pszName, int section, std::string *pKeyPath, std::string *pCacheKey) const;
    // The cached entry of a value; else null, with the section's key opened for reading in *phk
    // (null when it cannot be opened).
    SCacheEntry *PCachedOrOpen(const char *pszName, int section, std::string *pCacheKey, reg::HKey *phk);
    // Writes a value to the registry; the cache entry to update, or null when it failed.
    SCacheEntry *PStore(const char *pszName, int section, uint32_t type, const void *pvData, uint32_t cb);
    // A value read as 4 bytes whatever its type: false when missing or larger.
    bool FReadDword(const char *pszName, int section, int32_t *pOut);
    void BuildPresets();
    template <class T> using Getter = bool (QvSettingsImpl::*)(const char *, int, T *);
    template <class T> using Setter = bool (QvSettingsImpl::*)(const char *, int, T);
    // The plain read; when it fails, the default is written back and becomes the output.
    template <class T>
    bool FGetOrDefault(Getter<T> pfnGet, Setter<T> pfnSet, const char *pszName, int section, T *pOut,
                       const T *pDefault);
    bool FReadField(const SQvSettingKey &key, int section, char *pbField);
    bool FWriteField(const SQvSettingKey &key, int section, const char *pbField);

    bool m_fTableBuilt = false;
    std::unique_ptr<SQvGraphicsConfig[]> m_pBlock;
    const IQvTextureArchiveQuery *m_pTextureQuery = nullptr;
    std::vector<SQvSettingKey> m_keys;
    std::map<std::string, SCacheEntry> m_cache; // by "section\name", compared byte by byte
    SQvGraphicsConfig m_aPreset[kcPresetLevel];
    bool m_fPresetsBuilt = false;
    std::string m_productKey = kszProductRegistryKey;
};

QvSettingsImpl::QvSettingsImpl() : m_pBlock(new SQvGraphicsConfig[kcDisplayRecordBlock])
{
    for (int i = 0; i < kcDisplayRecordBlock; ++i)
        InitGraphicsConfig(&m_pBlock[i]);
    BuildPresets();
}

bool QvSettingsImpl::Init()
{
    const std::span<const SQvSettingKey> keys = GraphicsConfigKeys();
    m_keys.assign(keys.begin(), keys.end());
    m_fTableBuilt = true;
    BuildPresets();
    return m_fTableBuilt;
}

void QvSettingsImpl::BuildPresets()
{
    for (int level = 0; level < kcPresetLevel; ++level)
        BuildDisplayDefaults(&m_aPreset[level], level, false, false, 30, 0, false);
    m_fPresetsBuilt = true;
}

bool QvSettingsImpl::FLocate(const char *pszName, int section, std::string *pKeyPath,
                             std::string *pCacheKey) const
{
    if (!pszName || section < 0 || section >= kcSettingsSection)
        return false;
    *pKeyPath = m_productKey + "\\" + kapszSection[section];
    if (int(pKeyPath->size()) > kcchRegistryPathMax) {
        LogChannel(kszChannel, "Registry path \"%s\" is too long.", pKeyPath->c_str());
        return false;
    }
    *pCacheKey = std::string(kapszSection[section]) + "\\" + pszName;
    return true;
}

SCacheEntry *QvSettingsImpl::PCachedOrOpen(const char *pszName, int section, std::string *pCacheKey,
                                           reg::HKey *phk)
{
    std::string keyPath;
    *phk = nullptr;
    if (!FLocate(pszName, section, &keyPath, pCacheKey))
        return nullptr;
    if (auto it = m_cache.find(*pCacheKey); it != m_cache.end())
        return &it->second;
    if (reg::OpenKey(reg::CurrentUser(), keyPath.c_str(), phk) != reg::kOk)
        *phk = nullptr;
    return nullptr;
}

SCacheEntry *QvSettingsImpl::PStore(const char *pszName, int section, uint32_t type, const void *pvData,
                                    uint32_t cb)
{
    std::string keyPath;
    std::string cacheKey;
    if (!FLocate(pszName, section, &keyPath, &cacheKey))
        return nullptr;
    reg::HKey hk = nullptr;
    uint32_t result = reg::CreateKey(reg::CurrentUser(), keyPath.c_str(), &hk);
    if (result == reg::kOk) {
        result = reg::SetValue(hk, pszName, type, pvData, cb);
        reg::CloseKey(hk);
    }
    if (result != reg::kOk) {
        LogChannel(kszChannel, "Failed to store \"%s\" in \"%s\" (error %u).", pszName, keyPath.c_str(),
                   result);
        return nullptr;
    }
    return &m_cache[cacheKey];
}

bool QvSettingsImpl::FReadDword(const char *pszName, int section, int32_t *pOut)
{
    std::string cacheKey;
    reg::HKey hk = nullptr;
    if (const SCacheEntry *pentry = PCachedOrOpen(pszName, section, &cacheKey, &hk)) {
        *pOut = pentry->value;
        return true;
    }
    if (!hk)
        return false;
    uint32_t dw = 0;
    const bool fRead = FQueryRegistryDword(hk, pszName, &dw);
    reg::CloseKey(hk);
    if (!fRead)
        return false;
    m_cache[cacheKey].value = int32_t(dw);
    *pOut = int32_t(dw);
    return true;
}

bool QvSettingsImpl::GetInt(const char *pszName, int section, int32_t *pOut)
{
    return FReadDword(pszName, section, pOut);
}

bool QvSettingsImpl::GetUInt(const char *pszName, int section, uint32_t *pOut)
{
    int32_t i = 0;
    if (!FReadDword(pszName, section, &i))
        return false;
    *pOut = uint32_t(i);
    return true;
}

bool QvSettingsImpl::GetBool(const char *pszName, int section, bool *pOut)
{
    int32_t i = 0;
    if (!FReadDword(pszName, section, &i))
        return false;
    *pOut = i != 0;
    return true;
}

bool QvSettingsImpl::GetFloat(const char *pszName, int section, float *pOut)
{
    int32_t i = 0;
    if (!FReadDword(pszName, section, &i))
        return false;
    *pOut = float(i) * kFloatUnscale;
    return true;
}

bool QvSettingsImpl::GetString(const char *pszName, int section, std::string *pOut)
{
    std::string cacheKey;
    reg::HKey hk = nullptr;
    if (const SCacheEntry *pentry = PCachedOrOpen(pszName, section, &cacheKey, &hk)) {
        *pOut = pentry->text;
        return true;
    }
    if (!hk)
        return false;
    std::string text;
    const bool fRead = FQueryRegistryText(hk, pszName, &text);
    reg::CloseKey(hk);
    if (!fRead)
        return false;
    m_cache[cacheKey].text = text;
    *pOut = std::move(text);
    return true;
}

bool QvSettingsImpl::SetInt(const char *pszName, int section, int32_t value)
{
    const uint32_t dw = uint32_t(value);
    SCacheEntry *pentry = PStore(pszName, section, reg::kTypeDword, &dw, sizeof(dw));
    if (pentry)
        pentry->value = value;
    return pentry != nullptr;
}

bool QvSettingsImpl::SetString(const char *pszName, int section, const char *pszValue)
{
    if (!pszValue)
        return false;
    SCacheEntry *pentry =
        PStore(pszName, section, reg::kTypeSz, pszValue, uint32_t(std::strlen(pszValue) + 1));
    if (pentry)
        pentry->text = pszValue;
    return pentry != nullptr;
}

bool QvSettingsImpl::GetStringOrDefault(const char *pszName, int section, std::string *pOut,
                                        const char *pszDefault)
{
    if (GetString(pszName, section, pOut))
        return true;
    if (!pszDefault)
        return false;
    *pOut = pszDefault;
    return SetString(pszName, section, pszDefault);
}

template <class T>
bool QvSettingsImpl::FGetOrDefault(Getter<T> pfnGet, Setter<T> pfnSet, const char *pszName, int section,
                                   T *pOut, const T *pDefault)
{
    if ((this->*pfnGet)(pszName, section, pOut))
        return true;
    if (!pDefault)
        return false;
    *pOut = *pDefault;
    return (this->*pfnSet)(pszName, section, *pDefault);
}

bool QvSettingsImpl::GetBoolOrDefault(const char *pszName, int section, bool *pOut, const bool *pDefault)
{
    return FGetOrDefault(&QvSettingsImpl::GetBool, &QvSettingsImpl::SetBool, pszName, section, pOut,
                         pDefault);
}

bool QvSettingsImpl::GetFloatOrDefault(const char *pszName, int section, float *pOut, const float *pDefault)
{
    return FGetOrDefault(&QvSettingsImpl::GetFloat, &QvSettingsImpl::SetFloat, pszName, section, pOut,
                         pDefault);
}

bool QvSettingsImpl::GetUIntOrDefault(const char *pszName, int section, uint32_t *pOut,
                                      const uint32_t *pDefault)
{
    return FGetOrDefault(&QvSettingsImpl::GetUInt, &QvSettingsImpl::SetUInt, pszName, section, pOut,
                         pDefault);
}

bool QvSettingsImpl::GetIntOrDefault(const char *pszName, int section, int32_t *pOut, const int32_t *pDefault)
{
    return FGetOrDefault(&QvSettingsImpl::GetInt, &QvSettingsImpl::SetInt, pszName, section, pOut, pDefault);
}

bool QvSettingsImpl::FReadField(const SQvSettingKey &key, int section, char *pbField)
{
    switch (key.kind) {
    case kSettingBool: {
        bool f = false;
        if (!GetBool(key.pszName, section, &f))
            return false;
        *reinterpret_cast<bool *>(pbField) = f;
        return true;
    }
    case kSettingFloat: {
        float value = 0.0f;
        if (!GetFloat(key.pszName, section, &value))
            return false;
        std::memcpy(pbField, &value, sizeof(value));
        return true;
    }
    case kSettingInt:
    case kSettingUInt: {
        int32_t value = 0;
        if (!GetInt(key.pszName, section, &value))
            return false;
        std::memcpy(pbField, &value, sizeof(value));
        return true;
    }
    }
    return false;
}

bool QvSettingsImpl::FWriteField(const SQvSettingKey &key, int section, const char *pbField)
{
    switch (key.kind) {
    case kSettingBool:
        return SetBool(key.pszName, section, *reinterpret_cast<const bool *>(pbField));
    case kSettingFloat: {
        float value;
        std::memcpy(&value, pbField, sizeof(value));
        return SetFloat(key.pszName, section, value);
    }
    case kSettingInt:
    case kSettingUInt: {
        int32_t value;
        std::memcpy(&value, pbField, sizeof(value));
        return SetInt(key.pszName, section, value);
    }
    }
    return false;
}

bool QvSettingsImpl::ReadDisplayRecord(SQvGraphicsConfig *pConfig, bool fSecondSection)
{
    const int section = fSecondSection ? kSectionVR : kSectionGraphics;
    bool fAll = true;
    for (const SQvSettingKey &key : m_keys)
        if (!key.fSecondSectionOnly || fSecondSection)
            fAll &= FReadField(key, section, reinterpret_cast<char *>(pConfig) + key.ibField);
    return fAll;
}

bool QvSettingsImpl::WriteDisplayRecord(const SQvGraphicsConfig &config, bool fSecondSection)
{
    const int section = fSecondSection ? kSectionVR : kSectionGraphics;
    bool fAll = true;
    for (const SQvSettingKey &key : m_keys)
        if (!key.fSecondSectionOnly || fSecondSection)
            fAll &= FWriteField(key, section, reinterpret_cast<const char *>(&config) + key.ibField);
    return fAll;
}

int QvSettingsImpl::MatchPreset(const SQvGraphicsConfig &config)
{
    if (!m_fPresetsBuilt)
        BuildPresets();
    for (int level = 0; level < kcPresetLevel; ++level) {
        SQvGraphicsConfig validated;
        ValidateGraphicsConfig(&validated, m_aPreset[level]);
        if (FPresetFieldsEqual(validated, config))
            return level;
    }
    return kPresetCustom;
}

void QvSettingsImpl::ApplyPreset(int level, SQvGraphicsConfig *pConfig)
{
    if (!m_fPresetsBuilt)
        BuildPresets();
    if (level >= 0 && level < kcPresetLevel)
        CopyPresetFields(m_aPreset[level], pConfig);
}

void QvSettingsImpl::ForEachKey(SQvGraphicsConfig *pConfig, PfnSettingKey pfn, void *pvContext) const
{
    for (const SQvSettingKey &key : m_keys)
        pfn(pvContext, key.pszName, reinterpret_cast<char *>(pConfig) + key.ibField, key.kind);
}

} // namespace

IQvSettings *NewSettings()
{
    return new QvSettingsImpl;
}

namespace {

// The core reads the root section of the table's settings; it is linked before main.
const bool s_fLinkedToCore = [] {
    g_settingslinks.pfnFGetRootString = [](const char *pszKey, std::string *pstrOut) {
        IQvSettings *psettings = GetSettings();
        return psettings && psettings->GetString(pszKey, kSectionRoot, pstrOut);
    };
    return true;
}();

} // namespace

} // namespace qv
