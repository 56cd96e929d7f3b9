#include "extern/qvapp/Src/qvsysteminfo.h"

#include "extern/qvapp/Src/qvbcrypt.h"
#include "extern/qvapp/Src/qvregistry.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/modules/modules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace qv {
namespace {

constexpr char kszStreamingHost[] = "GEFORCE-NOW";
constexpr char kszCryptographyKey[] = "SOFTWARE\\Microsoft\\Cryptography";
constexpr int kcchComputerName = 16;
constexpr char kszWindowLibrary[] = "user32.dll";
constexpr char kszGetDpiForSystem[] = "GetDpiForSystem"; // absent on older systems

// The system's dots per inch, looked up by name; 0 when the system lacks the call.
uint32_t SystemDpi()
{
    modules::HModule hmod = modules::Load(modules::SystemFolder() + kszWindowLibrary);
    using PfnGetDpi = uint32_t (*)();
    const auto pfn = reinterpret_cast<PfnGetDpi>(modules::GetProc(hmod, kszGetDpiForSystem));
    const uint32_t dpi = pfn ? pfn() : 0;
    if (hmod)
        modules::Free(hmod);
    return dpi;
}

bool FEqualNoCase(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The ISO 639 language of the system's default locale ("en" of "en_GB.UTF-8"); empty without one.
std::string LocaleLanguage()
{
    const char *pszLocale = std::getenv("LC_ALL");
    if (!pszLocale || !*pszLocale)
        pszLocale = std::getenv("LANG");
    std::string language;
    for (const char *pch = pszLocale ? pszLocale : ""; std::isalpha(static_cast<unsigned char>(*pch)); ++pch)
        language.push_back(char(std::tolower(static_cast<unsigned char>(*pch))));
    return language == "c" || language == "posix" ? std::string() : language;
}

class QvSystemInformationImpl final : public IQvSystemInformation
{
public:
    void Lock() override { m_lock.lock(); }
    void Unlock() override { m_lock.unlock(); }

    void SetString(int entry, const char *pszText) override
    {
        if (entry < 0 || entry >= kcSysInfoEntry)
            return;
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_apsz[entry].reset(pszText ? new std::string(pszText) : nullptr);
    }

    const char *GetString(int entry) override
    {
        return entry >= 0 && entry < kcSysInfoEntry && m_apsz[entry] ? m_apsz[entry]->c_str() : nullptr;
    }

    bool FHasString(int entry) override { return GetString(entry) != nullptr; }

    bool ForEach(PfnSysInfoEntry pfn, void *pvUser) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        bool fResult = true;
        for (int i = 0; i < kcSysInfoEntry && fResult; ++i)
            if (m_apsz[i])
                fResult = pfn(i, m_apsz[i]->c_str(), pvUser);
        return fResult;
    }

    // The entries the service knows itself.
    void FillOwnEntries()
    {
        char szName[kcchComputerName + 1] = {};
        if (gethostname(szName, kcchComputerName) == 0 && FEqualNoCase(szName, kszStreamingHost))
            SetString(kSysInfoStreamingProvider, szName);
        const std::string language = LocaleLanguage();
        if (!language.empty())
            SetString(kSysInfoLocale, language.c_str());
        struct sysinfo info = {};
        if (sysinfo(&info) == 0) {
            const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
            char sz[96];
            std::snprintf(sz, sizeof(sz), "%uMB RAM", unsigned((uint64_t(info.totalram) * unit) >> 20));
            SetString(kSysInfoMemory, sz);
            const uint64_t cbSwapUsed = uint64_t(info.totalswap - info.freeswap) * unit;
            std::snprintf(sz, sizeof(sz), "%uMB used | %uMB available", unsigned(cbSwapUsed >> 20),
                          unsigned((uint64_t(info.freeswap) * unit) >> 20));
            SetString(kSysInfoPageFile, sz);
        }
        if (const uint32_t dpi = SystemDpi()) {
            char sz[32];
            std::snprintf(sz, sizeof(sz), "%u DPI", dpi);
            SetString(kSysInfoDpi, sz);
        }
        // The machine's id is kept only as its hash.
        std::string id;
        reg::HKey hk = nullptr;
        if (reg::OpenKey(reg::LocalMachine(), kszCryptographyKey, &hk) == reg::kOk) {
            FQueryRegistryText(hk, "MachineGuid", &id);
            reg::CloseKey(hk);
        }
        IQvBCrypt *pbcrypt = GetBCrypt();
        if (!id.empty() && pbcrypt) {
            std::string hash;
            pbcrypt->HashToBase64(&hash, id.data(), id.size());
            if (!hash.empty())
                SetString(kSysInfoMachineId, hash.c_str());
        }
    }

private:
    std::recursive_mutex m_lock; // Lock may be held around SetString by the same thread
    std::unique_ptr<std::string> m_apsz[kcSysInfoEntry];
};

} // namespace

IQvSystemInformation *NewSystemInformation()
{
    auto *p = new QvSystemInformationImpl;
    p->FillOwnEntries();
    return p;
}

} // namespace qv
