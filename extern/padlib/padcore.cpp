#include "extern/padlib/padids.h"
#include "extern/padlib/padlib_impl.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace padlib {

namespace {

// Never destroyed: the library's threads may still wait on its conditions when the process
// exits (a failed start-up exits without stopping it), and destroying a condition that has a
// waiter blocks the exit for good.
PadLib &s_lib = *new PadLib();
std::atomic<IPadHid *> s_pHid{nullptr};

constexpr int kcVersionDigits = 4;

} // namespace

PadLib &Lib()
{
    return s_lib;
}
IPadHid *Hid()
{
    return s_pHid.load();
}

void *PadAlloc(size_t cb)
{
    auto pfn = s_lib.pfnAlloc;
    return pfn ? pfn(cb) : std::malloc(cb);
}

void PadFree(void *pv)
{
    if (!pv)
        return;
    auto pfn = s_lib.pfnFree;
    if (pfn)
        pfn(pv);
    else
        std::free(pv);
}

char *PadStrDup(const char *psz)
{
    const size_t cb = std::strlen(psz) + 1;
    char *p = static_cast<char *>(PadAlloc(cb));
    if (p)
        std::memcpy(p, psz, cb);
    return p;
}

char16_t *PadContainerDup(const char16_t *p, uint32_t cb)
{
    if (!p || cb == 0)
        return nullptr;
    char16_t *pCopy = static_cast<char16_t *>(PadAlloc(cb));
    if (pCopy)
        std::memcpy(pCopy, p, cb);
    return pCopy;
}

uint64_t PadNowUs()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return uint64_t(ms) * 1000;
}

void PadSleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t PadCrc32(uint8_t prefix, const uint8_t *pFrame, size_t cbCovered)
{
    uLong crc = crc32(0L, &prefix, 1);
    crc = crc32(crc, pFrame, uInt(cbCovered));
    return uint32_t(crc);
}

void PadCrcStore(uint8_t prefix, uint8_t *pFrame, size_t cbFrame)
{
    const uint32_t crc = PadCrc32(prefix, pFrame, cbFrame - 4);
    for (int i = 0; i < 4; ++i)
        pFrame[cbFrame - 4 + i] = uint8_t(crc >> (8 * i));
}

bool FPadCrcCheck(uint8_t prefix, const uint8_t *pFrame, size_t cbFrame)
{
    if (cbFrame < 5)
        return false;
    const uint32_t crc = PadCrc32(prefix, pFrame, cbFrame - 4);
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= uint32_t(pFrame[cbFrame - 4 + i]) << (8 * i);
    return crc == stored;
}

int32_t PadDecimalVersion(uint16_t bcd)
{
    int32_t v = 0;
    for (int i = kcVersionDigits - 1; i >= 0; --i) {
        int digit = (bcd >> (4 * i)) & 0xF;
        v = v * 10 + (digit > 9 ? 9 : digit);
    }
    return v;
}

bool FIsActivePad(const PadDeviceEntry &e)
{
    if (!e.pszPath)
        return false;
    return FIsHapticorPid(e.productId) || (FIsJolticorPid(e.productId) && e.versionNumber > 22);
}

bool FSlotIsCurrentPad(const PadSlot &slot)
{
    return FIsHapticorPid(slot.productId);
}

PadSlot *PadSlotByHandle(int32_t handle)
{
    if (handle <= 0)
        return nullptr;
    for (PadSlot &s : s_lib.slots)
        if (s.handle == handle)
            return &s;
    return nullptr;
}

PadSlot *PadConnectedSlotByEntry(int32_t entryId)
{
    for (PadSlot &s : s_lib.slots)
        if (s.connected && s.entryId == entryId)
            return &s;
    return nullptr;
}

PadDeviceEntry *PadEntryById(int32_t id)
{
    if (id < 1 || id > kcEntry)
        return nullptr;
    PadDeviceEntry &e = s_lib.entries[id - 1];
    return e.pszPath ? &e : nullptr;
}

uint16_t PadFeatureVersion(const PadSlot &slot)
{
    return uint16_t(slot.firmware[44] | (slot.firmware[45] << 8));
}

uint32_t PadBuildNumber(const uint8_t *pFirmware)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(pFirmware[28 + i]) << (8 * i);
    return v;
}

} // namespace padlib

void PadHidInstall(IPadHid *pHid)
{
    padlib::s_pHid.store(pHid);
}
