#include "extern/padlib/padids.h"
#include "extern/padlib/padlib_impl.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <string_view>

// The discovery thread finds the maker's pads and adapters among the HID interfaces every
// 500 ms, records a pad seen on a second path as an alternate of the first, and starts one
// reader per device entry; readers register their pad in one of the four slots.
namespace padlib {

namespace {

constexpr int kmsDiscoveryPass = 500;
constexpr int kmsRunPoll = 10; // how often a sleeping thread looks at its run flag
constexpr int kcMaxPadEntries = 4;
constexpr int kcMaxAdapterEntries = 4;
constexpr int32_t kMinJolticorVersion = 22; // a previous pad must be above this
constexpr uint32_t kTouchDensity = 4486;
constexpr uint16_t kTouchWidth = 1920;
constexpr uint16_t kTouchHeight = 1080;
constexpr uint8_t kStickDeadZone = 13;
constexpr int kAltPrevious = 0;
constexpr int kAltCurrent = 1;

// Container nodes of the ignored-path set come from the caller's hooks too.
template <class T> struct HookAllocator
{
    using value_type = T;
    HookAllocator() = default;
    template <class U> HookAllocator(const HookAllocator<U> &) {}
    T *allocate(size_t n)
    {
        void *pv = PadAlloc(n * sizeof(T));
        if (!pv)
            throw std::bad_alloc();
        return static_cast<T *>(pv);
    }
    void deallocate(T *p, size_t) { PadFree(p); }
    bool operator==(const HookAllocator &) const { return true; }
};
using HookString = std::basic_string<char, std::char_traits<char>, HookAllocator<char>>;
using IgnoredPaths = std::set<HookString, std::less<>, HookAllocator<HookString>>;

bool FZeroAddress(const uint8_t *p)
{
    for (int i = 0; i < 6; ++i)
        if (p[i])
            return false;
    return true;
}

// Device lock held.
PadDeviceEntry *ActiveEntryByAddress(const uint8_t *pAddress)
{
    for (PadDeviceEntry &e : Lib().entries)
        if (FIsActivePad(e) && std::memcmp(e.address, pAddress, 6) == 0)
            return &e;
    return nullptr;
}

bool FEntryHasPath(const char *pszPath)
{
    for (const PadDeviceEntry &e : Lib().entries)
        if (e.pszPath && !e.shared && std::strcmp(e.pszPath, pszPath) == 0)
            return true;
    return false;
}

PadAlternate *AlternateByPath(int kind, const char *pszPath)
{
    for (PadAlternate &a : Lib().alternates[kind])
        if (a.pszPath && std::strcmp(a.pszPath, pszPath) == 0)
            return &a;
    return nullptr;
}

void FreeAlternate(PadAlternate *pAlt)
{
    PadFree(pAlt->pszPath);
    PadFree(pAlt->pContainer);
    std::memset(pAlt, 0, sizeof(*pAlt));
}

// Records the path of a pad already served elsewhere; a full list records nothing.
void RecordAlternate(int kind, const char *pszPath, const uint8_t *pAddress, const char16_t *pContainer,
                     uint32_t cbContainer)
{
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    for (PadAlternate &a : lib.alternates[kind]) {
        if (a.pszPath)
            continue;
        a.pszPath = PadStrDup(pszPath);
        if (!a.pszPath)
            return;
        a.seen = 1;
        std::memcpy(a.address, pAddress, 6);
        a.pContainer = PadContainerDup(pContainer, cbContainer);
        a.cbContainer = a.pContainer ? cbContainer : 0;
        break;
    }
    if (PadDeviceEntry *pEntry = ActiveEntryByAddress(pAddress))
        pEntry->hasAlternate = 1;
}

void ClearSeenFlags()
{
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    for (auto &list : lib.alternates)
        for (PadAlternate &a : list)
            a.seen = 0;
}

bool FPendingAdapters()
{
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    for (const PadPendingAdapter &p : lib.pendingAdapters)
        if (p.inUse)
            return true;
    return false;
}

void AddPendingAdapter(int32_t entryId)
{
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    for (PadPendingAdapter &p : lib.pendingAdapters)
        if (!p.inUse) {
            p.inUse = 1;
            p.entryId = entryId;
            return;
        }
}

bool SleepWhile(const std::atomic<bool> &run, int ms)
{
    for (int waited = 0; waited < ms && run; waited += kmsRunPoll)
        PadSleepMs(kmsRunPoll);
    return run;
}

struct Candidate
{
    char szPath[kcchPath];
    char16_t container[kcbPadContainerText / 2];
    uint32_t cbContainer;
};

// One interface of the pass; fFirstPass opens adapters only.
void ExamineInterface(IPadHid *pHid, Candidate &c, IgnoredPaths &ignored, bool fFirstPass)
{
    PadLib &lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.deviceLock);
        if (PadAlternate *pAlt = AlternateByPath(kAltPrevious, c.szPath)) {
            if (!FEntryHasPath(c.szPath))
                pAlt->seen = 1;
            return;
        }
        if (FEntryHasPath(c.szPath))
            return;
    }
    if (ignored.find(std::string_view(c.szPath)) != ignored.end())
        return;
    const PadHidHandle h = pHid->Open(c.szPath);
    if (!h)
        return;
    PadHidAttributes attr{};
    if (!pHid->GetAttributes(h, &attr)) {
        pHid->Close(h);
        return;
    }
    auto ignore = [&] {
        try {
            ignored.emplace(c.szPath);
        } catch (const std::bad_alloc &) {
            // Out of memory: the device is simply examined again next pass.
        }
        pHid->Close(h);
    };
    if (attr.vendorId != ZqeVendorId) {
        ignore();
        return;
    }
    const bool fPrevious = FIsJolticorPid(attr.productId);
    const bool fCurrent = FIsHapticorPid(attr.productId);
    if (fPrevious && PadDecimalVersion(attr.versionNumber) <= kMinJolticorVersion) {
        ignore();
        return;
    }
    uint8_t address[6] = {};
    if (fPrevious || fCurrent) {
        if (fFirstPass || PadReadAddress(h, fCurrent, address) < 0) {
            pHid->Close(h);
            return;
        }
        if (!FZeroAddress(address)) {
            bool fActive;
            {
                std::lock_guard<std::mutex> lock(lib.deviceLock);
                fActive = ActiveEntryByAddress(address) != nullptr;
                PadAlternate *pAlt = fCurrent ? AlternateByPath(kAltCurrent, c.szPath) : nullptr;
                if (fActive && pAlt) {
                    if (!FEntryHasPath(c.szPath))
                        pAlt->seen = 1;
                    pHid->Close(h);
                    return;
                }
            }
            if (fActive) {
                RecordAlternate(fCurrent ? kAltCurrent : kAltPrevious, c.szPath, address, c.container,
                                c.cbContainer);
                pHid->Close(h);
                return;
            }
        }
    } else if (attr.productId != JolticorAdapterPid) {
        ignore();
        return;
    }
    const bool fAdapter = attr.productId == JolticorAdapterPid;
    const int id = PadAddEntry(c.szPath, h, attr, address, fAdapter, c.container, c.cbContainer);
    if (id < 0) {
        ignore();
        return;
    }
    if (id == 0)
        return; // the reader did not start; tried again next pass
    if (fAdapter && fFirstPass)
        AddPendingAdapter(id);
}

void DiscoveryThread()
{
    PadLib &lib = Lib();
    IgnoredPaths ignored;
    bool fFirstPass = true;
    Candidate *pCandidate = static_cast<Candidate *>(PadAlloc(sizeof(Candidate)));
    while (lib.discoveryRun && pCandidate) {
        if (!lib.started) {
            PadSleepMs(kmsRunPoll);
            continue;
        }
        bool fPass = true;
        if (!fFirstPass) {
            fPass = !FPendingAdapters();
            if (fPass)
                lib.initialScan = false;
        }
        IPadHid *pHid = Hid();
        if (fPass && pHid) {
            void *pList = pHid->BeginEnumeration();
            if (!fFirstPass) {
                PadDropStaleAlternates();
                ClearSeenFlags();
            }
            for (uint32_t i = 0; lib.discoveryRun; ++i) {
                Candidate &c = *pCandidate;
                if (!pHid->EnumeratePath(pList, i, c.szPath, sizeof(c.szPath)))
                    break;
                c.cbContainer = pHid->ContainerId(pList, i, c.container, sizeof(c.container));
                ExamineInterface(pHid, c, ignored, fFirstPass);
            }
            pHid->EndEnumeration(pList);
            fFirstPass = false;
        }
        SleepWhile(lib.discoveryRun, kmsDiscoveryPass);
    }
    PadFree(pCandidate);
    ClearSeenFlags();
    PadDropStaleAlternates();
    std::lock_guard<std::mutex> lock(lib.threadLock);
    lib.discoveryDone = true;
    lib.threadDone.notify_all();
}

void OutputThreadMain()
{
    PadOutputThread();
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.threadLock);
    lib.outputDone = true;
    lib.threadDone.notify_all();
}

// Waits for a joined thread to say it is done; one that does not finish in time is left to
// end on its own rather than killed, so it can never die holding one of the library's locks.
void JoinWithin(std::thread &t, bool &fDone)
{
    PadLib &lib = Lib();
    std::unique_lock<std::mutex> lock(lib.threadLock);
    const bool fEnded =
        lib.threadDone.wait_for(lock, std::chrono::milliseconds(kmsThreadJoin), [&] { return fDone; });
    lock.unlock();
    if (!t.joinable())
        return;
    if (fEnded)
        t.join();
    else
        t.detach();
}

void FreeEntry(PadDeviceEntry *pEntry)
{
    PadFree(pEntry->pszPath);
    PadFree(pEntry->pContainer);
    const int32_t id = pEntry->id;
    std::memset(pEntry, 0, sizeof(*pEntry));
    pEntry->id = id;
}

} // namespace

int32_t PadReadAddress(PadHidHandle h, bool fCurrentPad, uint8_t *pAddress)
{
    IPadHid *pHid = Hid();
    PadHidCaps caps{};
    if (!pHid->GetCaps(h, &caps))
        return kErrIo;
    if (!fCurrentPad && caps.inputReportLength > kcbUsbReport) {
        std::memset(pAddress, 0, 6);
        pAddress[0] = 0xFF;
        return 0;
    }
    const uint16_t cb = fCurrentPad ? 20 : 16;
    if (caps.featureReportLength < cb)
        return kErrTooLong;
    uint8_t report[20] = {};
    report[0] = fCurrentPad ? 0x09 : 0x12;
    if (!pHid->GetFeature(h, report, cb))
        return kErrIo;
    for (int i = 0; i < 6; ++i)
        pAddress[i] = report[6 - i];
    return 0;
}

void PadDropStaleAlternates()
{
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    for (auto &list : lib.alternates)
        for (PadAlternate &a : list) {
            if (!a.pszPath || a.seen)
                continue;
            if (!FZeroAddress(a.address))
                if (PadDeviceEntry *pEntry = ActiveEntryByAddress(a.address))
                    pEntry->hasAlternate = 0;
            FreeAlternate(&a);
        }
}

// Adds an entry and starts its reader: the id, 0 when the reader did not start (the handle is
// closed), -1 when the table refuses the device (the caller ignores its path).
int PadAddEntry(const char *pszPath, PadHidHandle h, const PadHidAttributes &attr, const uint8_t *pAddress,
                bool fAdapter, const char16_t *pContainer, uint32_t cbContainer)
{
    PadLib &lib = Lib();
    int id = -1;
    {
        std::lock_guard<std::mutex> lock(lib.deviceLock);
        int cPads = 0, cAdapters = 0;
        PadDeviceEntry *pFree = nullptr;
        for (PadDeviceEntry &e : lib.entries) {
            if (!e.pszPath) {
                pFree = pFree ? pFree : &e;
                continue;
            }
            if (e.productId == JolticorAdapterPid && !e.shared)
                ++cAdapters;
            else if (FIsHapticorPid(e.productId) || FIsJolticorPid(e.productId))
                ++cPads;
        }
        if (!pFree || (fAdapter ? cAdapters >= kcMaxAdapterEntries : cPads >= kcMaxPadEntries))
            return -1;
        PadDeviceEntry &e = *pFree;
        e.pszPath = PadStrDup(pszPath);
        if (!e.pszPath)
            return -1;
        e.hFile = h;
        e.vendorId = attr.vendorId;
        e.productId = attr.productId;
        e.versionNumber = PadDecimalVersion(attr.versionNumber);
        e.shared = 0;
        std::memcpy(e.address, pAddress, 6);
        e.hasAlternate = 0;
        e.pContainer = PadContainerDup(pContainer, cbContainer);
        e.cbContainer = e.pContainer ? cbContainer : 0;
        id = e.id;
    }
    if (!PadStartReader(id, fAdapter)) {
        std::lock_guard<std::mutex> lock(lib.deviceLock);
        FreeEntry(&lib.entries[id - 1]);
        Hid()->Close(h);
        return 0;
    }
    return id;
}

bool PadStartReader(int32_t entryId, bool fAdapter)
{
    PadLib &lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.threadLock);
        ++lib.cReaders;
        if (lib.cTracked < kcEntry)
            ++lib.cTracked; // a full table leaves the thread running untracked
    }
    try {
        std::thread(fAdapter ? PadAdapterThread : PadReaderThread, entryId).detach();
    } catch (...) {
        PadReaderEnded();
        return false;
    }
    return true;
}

void PadReaderEnded()
{
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.threadLock);
    --lib.cReaders;
    if (lib.cTracked > lib.cReaders)
        lib.cTracked = lib.cReaders;
    lib.threadDone.notify_all();
}

void PadDestroyEntry(int32_t entryId)
{
    PadLib &lib = Lib();
    if (!lib.locksExist || entryId < 1 || entryId > kcEntry)
        return;
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    PadDeviceEntry &e = lib.entries[entryId - 1];
    if (!e.pszPath)
        return;
    if (!e.shared && e.hFile)
        Hid()->Close(e.hFile);
    FreeEntry(&e);
}

int32_t PadRegister(int32_t entryId, int32_t connectionType, const PadCalibration *pCal)
{
    PadLib &lib = Lib();
    if (!lib.locksExist)
        return kErrUserInUse;
    PadDeviceEntry entry;
    {
        std::lock_guard<std::mutex> lock(lib.deviceLock);
        const PadDeviceEntry *pEntry = PadEntryById(entryId);
        if (!pEntry)
            return kErrNoSuch;
        entry = *pEntry;
    }
    std::lock_guard<std::mutex> lock(lib.apiLock);
    if (PadSlot *pSlot = PadConnectedSlotByEntry(entryId)) {
        ++pSlot->connectionCount;
        pSlot->connectionType = connectionType;
        pSlot->versionNumber = entry.versionNumber;
        pSlot->vendorId = entry.vendorId;
        pSlot->productId = entry.productId;
        PadSendFullState(pSlot);
        return 0;
    }
    PadSlot *pSlot = nullptr;
    for (PadSlot &s : lib.slots)
        if (!s.connected) {
            pSlot = &s;
            break;
        }
    if (!pSlot)
        return kErrNoSuch;
    PadSlot &s = *pSlot;
    // What belongs to the user binding survives; the rest starts afresh.
    const uint8_t connectionCount = s.connectionCount, rumbleMode = s.rumbleMode, micMute = s.micMute;
    const int32_t motionFlags = s.motionFlags, handle = s.handle, userIndex = s.userIndex;
    uint8_t trigger[kcbTriggerEncoded], defaultColour[3], currentColour[3];
    std::memcpy(trigger, s.trigger, sizeof(trigger));
    std::memcpy(defaultColour, s.defaultColour, 3);
    std::memcpy(currentColour, s.currentColour, 3);
    std::memset(&s, 0, sizeof(s));
    s.connectionCount = connectionCount;
    s.rumbleMode = rumbleMode;
    s.micMute = micMute;
    s.motionFlags = motionFlags;
    s.handle = handle;
    s.userIndex = userIndex;
    std::memcpy(s.trigger, trigger, sizeof(trigger));
    std::memcpy(s.defaultColour, defaultColour, 3);
    std::memcpy(s.currentColour, currentColour, 3);

    s.entryId = entryId;
    s.versionNumber = entry.versionNumber;
    std::memcpy(s.firmware, entry.firmware, kcbFirmware);
    s.connectionType = connectionType;
    s.vendorId = entry.vendorId;
    s.productId = entry.productId;
    if (pCal)
        PadMotionCalibrate(&s.motion, *pCal, !FIsHapticorPid(entry.productId));
    s.touchDensity = kTouchDensity;
    s.touchWidth = kTouchWidth;
    s.touchHeight = kTouchHeight;
    s.leftDeadZone = s.rightDeadZone = kStickDeadZone;
    ++s.connectionCount;
    s.audioFlags = 0;
    s.rumbleStrength = 8;
    s.triggerStrength = 11;
    s.connected = 1;
    PadSendFullState(&s);
    return 0;
}

void PadUnregister(int32_t entryId)
{
    PadLib &lib = Lib();
    if (!lib.locksExist)
        return;
    std::lock_guard<std::mutex> lock(lib.apiLock);
    if (PadSlot *pSlot = PadConnectedSlotByEntry(entryId)) {
        pSlot->connected = 0;
        pSlot->entryId = 0;
    }
}

int32_t PadLibStartThreads()
{
    PadLib &lib = Lib();
    if (lib.threadsStarted)
        return 0;
    // Entries left by a reader that outlived the last stop are closed now.
    for (PadDeviceEntry &e : lib.entries) {
        if (e.pszPath && !e.shared && e.hFile && Hid())
            Hid()->Close(e.hFile);
        if (e.pszPath)
            FreeEntry(&e);
    }
    for (int i = 0; i < kcEntry; ++i)
        lib.entries[i].id = i + 1;
    for (PadSlot &s : lib.slots) {
        std::memset(&s, 0, sizeof(s));
        PadResetOutputDefaults(&s);
    }
    std::memset(lib.pendingAdapters, 0, sizeof(lib.pendingAdapters));
    lib.locksExist = true;
    lib.discoveryRun = lib.readerRun = lib.outputRun = true;
    lib.initialScan = true;
    lib.discoveryDone = lib.outputDone = false;
    lib.threadsStarted = true;
    PadQueueInit();
    try {
        lib.discoveryThread = std::thread(DiscoveryThread);
        lib.outputThread = std::thread(OutputThreadMain);
    } catch (...) {
        PadLibStopThreads();
        return kErrNoSuch;
    }
    return 0;
}

void PadLibStopThreads()
{
    PadLib &lib = Lib();
    if (!lib.threadsStarted)
        return;
    {
        std::lock_guard<std::mutex> lock(lib.apiLock);
        for (PadSlot &s : lib.slots)
            PadSendRelease(&s);
    }
    lib.discoveryRun = false;
    JoinWithin(lib.discoveryThread, lib.discoveryDone);

    lib.readerRun = false;
    {
        // Readers waiting on a device are woken instead of killed.
        std::lock_guard<std::mutex> lock(lib.deviceLock);
        for (const PadDeviceEntry &e : lib.entries)
            if (e.pszPath && e.hFile && Hid())
                Hid()->CancelIo(e.hFile);
    }
    {
        std::unique_lock<std::mutex> lock(lib.threadLock);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(kmsThreadJoin * (lib.cTracked ? lib.cTracked : 1));
        lib.threadDone.wait_until(lock, deadline, [&] { return lib.cReaders == 0; });
    }

    lib.outputRun = false;
    PadQueueWake();
    JoinWithin(lib.outputThread, lib.outputDone);
    lib.locksExist = false;
    lib.threadsStarted = false;
}

} // namespace padlib
