#include "extern/standin/registry/registry_machine.h"

#include "extern/standin/registry/registry.h"
#include "extern/standin/registry/registry_tree.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sys/utsname.h>

namespace reg {
namespace {

constexpr char kszVersionKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kszCryptographyKey[] = "SOFTWARE\\Microsoft\\Cryptography";
constexpr char kszProcessorKey[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr char kszReleaseFile[] = "/proc/sys/kernel/osrelease";
constexpr char kszMachineIdFile[] = "/etc/machine-id";
constexpr char kszCpuInfoFile[] = "/proc/cpuinfo";

struct SMachine
{
    std::mutex lock;
    bool fFilled = false;
    KeyMap keys;
};

SMachine &Machine()
{
    static SMachine s_machine;
    return s_machine;
}

void PutLocked(KeyMap *pkeys, const std::string &path, SValue value)
{
    for (size_t ich = 0; ich != std::string::npos;) {
        ich = path.find('\\', ich + 1);
        const std::string prefix = path.substr(0, ich);
        pkeys->try_emplace(Lower(prefix), SKey{prefix, {}, {}});
    }
    SKey &key = pkeys->at(Lower(path));
    if (SValue *pvalue = PValue(key, value.name))
        *pvalue = std::move(value);
    else
        FAppendNewValue(&key, std::move(value));
}

void PutDword(KeyMap *pkeys, const char *pszKey, const char *pszName, uint32_t dw)
{
    PutLocked(pkeys, pszKey, SValue{pszName, kTypeDword, std::string(reinterpret_cast<const char *>(&dw), sizeof(dw))});
}

void PutText(KeyMap *pkeys, const char *pszKey, const char *pszName, const std::string &text)
{
    PutLocked(pkeys, pszKey, SValue{pszName, kTypeSz, text + '\0'});
}

// "model name" of the first processor; empty when the system does not say.
std::string ProcessorName()
{
    std::ifstream file(kszCpuInfoFile);
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, 10, "model name") != 0)
            continue;
        const size_t ichColon = line.find(':');
        if (ichColon == std::string::npos)
            continue;
        std::string name = line.substr(ichColon + 1);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t\r\n") + 1);
        return name;
    }
    return {};
}

// The host's facts: the kernel's release as major, minor, build ("CurrentBuild" is text) and
// update revision, the system's name, the machine's id and the processor's name. A fact the host
// does not give is left out, as a missing value would be.
void FillLocked(KeyMap *pkeys)
{
    pkeys->try_emplace("", SKey{"", {}, {}});
    std::string release;
    std::ifstream(kszReleaseFile) >> release;
    int major = -1, minor = -1, build = -1, ubr = 0;
    if (!release.empty() && std::sscanf(release.c_str(), "%d.%d.%d-%d", &major, &minor, &build, &ubr) >= 2) {
        PutDword(pkeys, kszVersionKey, "CurrentMajorVersionNumber", uint32_t(major));
        PutDword(pkeys, kszVersionKey, "CurrentMinorVersionNumber", uint32_t(minor));
        if (build >= 0)
            PutText(pkeys, kszVersionKey, "CurrentBuild", std::to_string(build));
        PutDword(pkeys, kszVersionKey, "UBR", uint32_t(ubr));
    }
    utsname name{};
    if (uname(&name) == 0)
        PutText(pkeys, kszVersionKey, "ProductName", name.sysname);
    std::string id;
    std::ifstream(kszMachineIdFile) >> id;
    if (!id.empty())
        PutText(pkeys, kszCryptographyKey, "MachineGuid", id);
    if (const std::string cpu = ProcessorName(); !cpu.empty())
        PutText(pkeys, kszProcessorKey, "ProcessorNameString", cpu);
}

KeyMap &KeysLocked(SMachine &machine)
{
    if (!machine.fFilled) {
        FillLocked(&machine.keys);
        machine.fFilled = true;
    }
    return machine.keys;
}

} // namespace

bool FMachineKeyExists(const std::string &path)
{
    SMachine &machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    return KeysLocked(machine).count(Lower(path)) != 0;
}

uint32_t MachineQueryValue(const std::string &path, const char *pszName, uint32_t *pType, void *pvData,
                           uint32_t *pcbData)
{
    SMachine &machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    KeyMap &keys = KeysLocked(machine);
    const auto it = keys.find(Lower(path));
    const SValue *pvalue = it == keys.end() ? nullptr : PValue(it->second, pszName);
    return pvalue ? CopyValueOut(*pvalue, pType, pvData, pcbData) : kNotFound;
}

void SetMachineValueForTest(const char *pszKey, const char *pszName, uint32_t type, const void *pvData, uint32_t cbData)
{
    SMachine &machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    PutLocked(&KeysLocked(machine), pszKey,
              SValue{pszName, type, std::string(static_cast<const char *>(pvData), cbData)});
}

void RemoveMachineValueForTest(const char *pszKey, const char *pszName)
{
    SMachine &machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    KeyMap &keys = KeysLocked(machine);
    const auto it = keys.find(Lower(pszKey));
    if (it == keys.end())
        return;
    SKey &key = it->second;
    const int64_t iValue = key.index.IFind(key.values, pszName);
    if (iValue < 0)
        return;
    key.values.erase(key.values.begin() + iValue);
    key.index.Reset(key.values, key.values.size());
}

void RemoveMachineKeyForTest(const char *pszKey)
{
    SMachine &machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    KeyMap &keys = KeysLocked(machine);
    const std::string lower = Lower(pszKey);
    for (auto it = keys.lower_bound(lower); it != keys.end() && it->first.compare(0, lower.size(), lower) == 0;)
        it = (it->first.size() == lower.size() || it->first[lower.size()] == '\\') ? keys.erase(it) : std::next(it);
}

void ResetMachine()
{
    SMachine &machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    machine.keys.clear();
    machine.fFilled = false;
}

} // namespace reg
