#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvcrashomitted.h"
#include "extern/qvapp/Src/qvexceptions_impl.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvsystemchecks.h"

#include <cinttypes>
#include <cstdio>

namespace qv {
namespace {

constexpr char kszDisplaySettingsPrefix[] = "DisplaySettings_";

const char *PszOrEmpty(const char *psz)
{
    return psz ? psz : "";
}

std::string DecimalText(uint64_t u)
{
    char sz[24];
    std::snprintf(sz, sizeof(sz), "%" PRIu64, u);
    return sz;
}

} // namespace

void AddDisplaySettings(const std::string &text, CrashMap *pmap)
{
    std::string name;
    std::string value;
    bool fValue = false;
    for (const char ch : text) {
        if (ch == '\r')
            continue;
        if (ch == '=') {
            fValue = true;
        } else if (ch == '\n') {
            (*pmap)[kszDisplaySettingsPrefix + name] = value;
            name.clear();
            value.clear();
            fValue = false;
        } else {
            (fValue ? value : name).push_back(ch);
        }
    }
}

void EraseOmittedDisplaySettings(CrashMap *pmap)
{
    for (const char *pszOmitted : g_crashOmittedDisplaySettings)
        pmap->erase(pszOmitted);
}

bool QvExceptionsImpl::SetCrashValue(const char *pszKey, const char *pszValue)
{
    if (!pszKey || !pszKey[0])
        return false;
    const char *pszText = PszOrEmpty(pszValue);
    const auto it = m_customValues.find(pszKey);
    if (it != m_customValues.end() && it->second == pszText)
        return false;
    m_customValues[pszKey] = pszText;
    return true;
}

void QvExceptionsImpl::RefreshCrashMetadata()
{
    // Built aside and swapped in, so that a report made meanwhile reads a whole map.
    CrashMap map = m_customValues;
    map["Platform"] = "PC";
    if (IQvApp *papp = GetApp()) {
        map["GameName"] = Utf8OfWide(papp->PszProductName());
        map["Package"] = PszOrEmpty(papp->PszVersionText());
        map["RunID"] = PszOrEmpty(papp->PszRunId());
        const QvOsVersionInfo *pos = papp->POsInfo();
        map["WindowsVersion"] = pos ? pos->name : std::string();
        map["CPUDescription"] = PszOrEmpty(papp->PszProcessorName());
        map["UserGeoID"] = PszOrEmpty(papp->PszRegion());
        if (papp->FIsReadyForFrames()) {
            map["GPUDriverVersionRaw"] = PszOrEmpty(papp->PszDriverVersionRaw());
            std::string version;
            papp->GetDriverVersion(&version);
            map["GPUDriverVersion"] = version;
            map["GPUDriverDescription"] = PszOrEmpty(papp->PszDriverDescription());
            map["VideoMemoryInMBs"] = DecimalText(papp->VideoMemoryMB());
            map["SystemMemoryInMBs"] = DecimalText(papp->InstalledMemoryMB());
            IQvSettings *psettings = GetSettings();
            const SQvGraphicsConfig *pconfig = papp->PGraphicsConfig();
            if (psettings && pconfig) {
                std::string text;
                psettings->WriteSettingsText(*pconfig, &text);
                AddDisplaySettings(text, &map);
            }
        }
    }
    EraseOmittedDisplaySettings(&map);

    std::lock_guard<std::timed_mutex> guard(m_metadataLock);
    m_metadata.swap(map);
}

CrashMap QvExceptionsImpl::Metadata()
{
    std::lock_guard<std::timed_mutex> guard(m_metadataLock);
    return m_metadata;
}

} // namespace qv
