#include "extern/standin/hid/hid.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace hid {

namespace {

struct Device
{
    SDeviceDesc desc;
    bool fPresent = true;
    bool fWritesFail = false;
    bool fWritesBlocked = false;
    std::map<uint8_t, Report> features;
    std::deque<Report> input;
    std::vector<Report> outputs;
    std::vector<Report> featuresSet;
};

struct Handle
{
    int deviceId;
    bool fCancelled;
};

struct State
{
    std::mutex lock;
    std::condition_variable changed;
    std::map<int, Device> devices;
    std::map<PadHidHandle, Handle> handles;
    int nextDevice = 1;
    PadHidHandle nextHandle = 1;
};

State &S()
{
    static State s;
    return s;
}

// Lock held. The live device behind a handle, or null.
Device *DeviceOf(PadHidHandle h)
{
    State &s = S();
    auto it = s.handles.find(h);
    if (it == s.handles.end())
        return nullptr;
    auto dev = s.devices.find(it->second.deviceId);
    return dev != s.devices.end() && dev->second.fPresent ? &dev->second : nullptr;
}

struct Snapshot
{
    std::vector<std::pair<std::string, std::u16string>> items;
};

class VirtualHid final : public IPadHid
{
public:
    void *BeginEnumeration() override
    {
        State &s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        auto *pSnap = new Snapshot;
        for (auto &[id, d] : s.devices)
            if (d.fPresent)
                pSnap->items.emplace_back(d.desc.path, d.desc.containerId);
        return pSnap;
    }
    bool EnumeratePath(void *pList, uint32_t index, char *pszPath, uint32_t cchPath) override
    {
        auto *pSnap = static_cast<Snapshot *>(pList);
        if (index >= pSnap->items.size() || pSnap->items[index].first.size() + 1 > cchPath)
            return false;
        std::memcpy(pszPath, pSnap->items[index].first.c_str(), pSnap->items[index].first.size() + 1);
        return true;
    }
    uint32_t ContainerId(void *pList, uint32_t index, char16_t *pText, uint32_t cbText) override
    {
        auto *pSnap = static_cast<Snapshot *>(pList);
        if (index >= pSnap->items.size() || pSnap->items[index].second.empty())
            return 0;
        const std::u16string &text = pSnap->items[index].second;
        const uint32_t cb = uint32_t((text.size() + 1) * sizeof(char16_t));
        if (cb > cbText)
            return 0;
        std::memcpy(pText, text.c_str(), cb);
        return cb;
    }
    void EndEnumeration(void *pList) override { delete static_cast<Snapshot *>(pList); }

    PadHidHandle Open(const char *pszPath) override
    {
        State &s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        for (auto &[id, d] : s.devices)
            if (d.fPresent && d.desc.path == pszPath) {
                const PadHidHandle h = s.nextHandle++;
                s.handles[h] = Handle{id, false};
                return h;
            }
        return 0;
    }
    void Close(PadHidHandle h) override
    {
        State &s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        s.handles.erase(h);
        s.changed.notify_all();
    }
    bool GetAttributes(PadHidHandle h, PadHidAttributes *pAttr) override
    {
        std::lock_guard<std::mutex> lock(S().lock);
        const Device *d = DeviceOf(h);
        if (!d)
            return false;
        *pAttr = PadHidAttributes{d->desc.vendorId, d->desc.productId, d->desc.versionNumber};
        return true;
    }
    bool GetCaps(PadHidHandle h, PadHidCaps *pCaps) override
    {
        std::lock_guard<std::mutex> lock(S().lock);
        const Device *d = DeviceOf(h);
        if (!d)
            return false;
        *pCaps = d->desc.caps;
        return true;
    }
    int GetFeatureValueCaps(PadHidHandle h, PadHidValueCap *pCaps, int cMax) override
    {
        std::lock_guard<std::mutex> lock(S().lock);
        const Device *d = DeviceOf(h);
        if (!d)
            return 0;
        int c = 0;
        for (const PadHidValueCap &cap : d->desc.featureCaps)
            if (c < cMax)
                pCaps[c++] = cap;
        return c;
    }
    bool GetFeature(PadHidHandle h, uint8_t *pBuf, uint32_t cb) override
    {
        std::lock_guard<std::mutex> lock(S().lock);
        const Device *d = DeviceOf(h);
        if (!d || cb == 0 || cb > d->desc.caps.featureReportLength)
            return false;
        auto it = d->features.find(pBuf[0]);
        if (it == d->features.end())
            return false;
        std::memset(pBuf, 0, cb);
        std::memcpy(pBuf, it->second.data(), std::min<size_t>(cb, it->second.size()));
        return true;
    }
    bool SetFeature(PadHidHandle h, const uint8_t *pBuf, uint32_t cb) override
    {
        std::lock_guard<std::mutex> lock(S().lock);
        Device *d = DeviceOf(h);
        if (!d || cb == 0 || cb > d->desc.caps.featureReportLength)
            return false;
        d->featuresSet.emplace_back(pBuf, pBuf + cb);
        return true;
    }
    int Read(PadHidHandle h, uint8_t *pBuf, uint32_t cb, int msTimeout) override
    {
        State &s = S();
        std::unique_lock<std::mutex> lock(s.lock);
        auto ready = [&] {
            auto it = s.handles.find(h);
            return it == s.handles.end() || it->second.fCancelled || !DeviceOf(h) ||
                   !DeviceOf(h)->input.empty();
        };
        if (msTimeout == kPadHidWaitForever)
            s.changed.wait(lock, ready);
        else if (!s.changed.wait_for(lock, std::chrono::milliseconds(msTimeout), ready))
            return -1;
        auto it = s.handles.find(h);
        Device *d = DeviceOf(h);
        if (it == s.handles.end() || it->second.fCancelled || !d) {
            if (it != s.handles.end())
                it->second.fCancelled = false;
            return -1;
        }
        uint32_t cbRead = 0;
        while (!d->input.empty() && cbRead + d->input.front().size() <= cb) {
            std::memcpy(pBuf + cbRead, d->input.front().data(), d->input.front().size());
            cbRead += uint32_t(d->input.front().size());
            d->input.pop_front();
        }
        return int(cbRead);
    }
    bool Write(PadHidHandle h, const uint8_t *pBuf, uint32_t cb, int) override
    {
        State &s = S();
        std::unique_lock<std::mutex> lock(s.lock);
        s.changed.wait(lock, [&] { return !DeviceOf(h) || !DeviceOf(h)->fWritesBlocked; });
        Device *d = DeviceOf(h);
        if (!d || d->fWritesFail || cb != d->desc.caps.outputReportLength)
            return false;
        d->outputs.emplace_back(pBuf, pBuf + cb);
        s.changed.notify_all();
        return true;
    }
    void CancelIo(PadHidHandle h) override
    {
        State &s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        auto it = s.handles.find(h);
        if (it != s.handles.end())
            it->second.fCancelled = true;
        s.changed.notify_all();
    }
};

VirtualHid s_api;

} // namespace

IPadHid *Api()
{
    return &s_api;
}

int AddDevice(const SDeviceDesc &desc)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    const int id = s.nextDevice++;
    s.devices[id].desc = desc;
    return id;
}

void RemoveDevice(int id)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.devices.find(id);
    if (it != s.devices.end())
        it->second.fPresent = false;
    s.changed.notify_all();
}

void SetFeatureReport(int id, const Report &report)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!report.empty())
        s.devices[id].features[report[0]] = report;
}

void FeedInput(int id, const Report &report)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    s.devices[id].input.push_back(report);
    s.changed.notify_all();
}

void SetWritesFail(int id, bool fFail)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    s.devices[id].fWritesFail = fFail;
}

void SetWritesBlocked(int id, bool fBlocked)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    s.devices[id].fWritesBlocked = fBlocked;
    s.changed.notify_all();
}

std::vector<Report> Outputs(int id)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.devices[id].outputs;
}

std::vector<Report> FeaturesSet(int id)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.devices[id].featuresSet;
}

void ClearOutputs(int id)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    s.devices[id].outputs.clear();
}

bool WaitOutputs(int id, size_t c, int msTimeout)
{
    State &s = S();
    std::unique_lock<std::mutex> lock(s.lock);
    return s.changed.wait_for(lock, std::chrono::milliseconds(msTimeout),
                              [&] { return s.devices[id].outputs.size() >= c; });
}

int OpenHandles(int id)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    int c = 0;
    for (auto &[h, handle] : s.handles)
        c += handle.deviceId == id;
    return c;
}

size_t PendingInput(int id)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.devices[id].input.size();
}

void Reset()
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    s.devices.clear();
    s.handles.clear();
    s.changed.notify_all();
}

} // namespace hid
