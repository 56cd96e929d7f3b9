#include "extern/standin/devicetree/devicetree.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace devtree {
namespace {

struct SState
{
    std::mutex lock;
    std::map<std::string, std::u16string> values; // by lower-cased "key\value"
    std::vector<SInterfaceDevice> devices;
    uint32_t listError = 0;
};

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string ValueKey(const std::string &keyPath, const std::string &valueName)
{
    return Lower(keyPath) + "\\\\" + Lower(valueName);
}

// A machine describes at least the layout it starts with.
void SetDefaults(SState &s)
{
    s.values.clear();
    s.devices.clear();
    s.listError = 0;
    s.values[ValueKey("SYSTEM\\CurrentControlSet\\Control\\Keyboard Layouts\\00000409", "Layout Text")] =
        u"US";
}

SState &State()
{
    static SState *s_pstate = [] {
        SState *p = new SState; // never destroyed: any thread may call late
        SetDefaults(*p);
        return p;
    }();
    return *s_pstate;
}

} // namespace

bool ReadMachineString(const std::string &keyPath, const std::string &valueName, std::u16string *pOut,
                       uint32_t *pError)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.values.find(ValueKey(keyPath, valueName));
    *pError = it == s.values.end() ? kErrorFileNotFound : 0;
    if (*pError)
        return false;
    *pOut = it->second;
    return true;
}

bool ListInterfaceDevices(const std::string &interfaceClass, const std::string &enumerator,
                          std::vector<SInterfaceDevice> *pOut, uint32_t *pError)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    *pError = s.listError;
    if (s.listError)
        return false;
    pOut->clear();
    for (const SInterfaceDevice &device : s.devices)
        if (Lower(device.interfaceClass) == Lower(interfaceClass) &&
            Lower(device.enumerator) == Lower(enumerator))
            pOut->push_back(device);
    return true;
}

void SetMachineString(const std::string &keyPath, const std::string &valueName, const std::u16string &text)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.values[ValueKey(keyPath, valueName)] = text;
}

void AddInterfaceDevice(const SInterfaceDevice &device)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.devices.push_back(device);
}

void SetListError(uint32_t error)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.listError = error;
}

void Reset()
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    SetDefaults(s);
}

} // namespace devtree
