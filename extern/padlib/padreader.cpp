#include "extern/padlib/padids.h"
#include "extern/padlib/padlib_impl.h"

#include <cstring>

// Reader threads: one per opened pad or adapter. A reader learns the report form, reads the
// firmware information and calibration, registers the pad, then reads batches of input
// reports, stamps each with an interpolated time and stores it as a sample.
namespace padlib {

namespace {

constexpr int kcMaxValueCaps = 64;
constexpr int kcReportsPerRead = 32;
constexpr int kmsRound = 2; // sleep between two reads
constexpr int kmsAdapterRead = 5000;
constexpr int kmsBluetoothRead = 5000;
constexpr uint64_t kusBluetoothSetup = 500000; // set-up reports follow the first full report this long
constexpr uint64_t kusHomeHandOver = 9500000;  // home held this long asks for the cable path
constexpr uint16_t kMinJolticorFirmware = 0x3100;
constexpr uint32_t kHapticorNewCalibrationBuild = 65597;
constexpr uint8_t kModeReportFlag = 0x02;
constexpr uint16_t kcbCurrentFeatureMin = 64;
constexpr uint16_t kcbPreviousFeatureMin = 53;
constexpr int kAltPrevious = 0;
constexpr int kAltCurrent = 1;

struct Cap
{
    uint16_t page, usage, count;
    uint8_t id;
};

bool FHasCap(const PadHidValueCap *pCaps, int cCaps, const Cap &want)
{
    for (int i = 0; i < cCaps; ++i)
        if (pCaps[i].usagePage == want.page && pCaps[i].usage == want.usage &&
            pCaps[i].reportCount == want.count && pCaps[i].reportId == want.id)
            return true;
    return false;
}

enum class Form
{
    Unusable,
    Usb,
    Bluetooth
};

Form ReportForm(bool fCurrent, const PadHidValueCap *pCaps, int cCaps)
{
    if (!fCurrent) {
        const bool fA = FHasCap(pCaps, cCaps, {0xFF04, 0x27, 52, 0x06});
        const bool fB = FHasCap(pCaps, cCaps, {0xFF80, 0x43, 48, 0xA3});
        return !fB || fA ? Form::Unusable : Form::Usb;
    }
    const bool fE = FHasCap(pCaps, cCaps, {0xFF00, 0x2D, 2, 0x85});
    const bool fF = FHasCap(pCaps, cCaps, {0xFF00, 0x26, 63, 0x20});
    if (!fE)
        return Form::Bluetooth;
    return fF ? Form::Usb : Form::Unusable;
}

bool FZeroAddress(const uint8_t *p)
{
    for (int i = 0; i < 6; ++i)
        if (p[i])
            return false;
    return true;
}

// The reader's view of its entry, taken under the device lock.
struct EntryView
{
    PadHidHandle h;
    uint16_t vendorId, productId;
    int32_t versionNumber;
    uint8_t address[6];
    bool fHasAlternate;
    bool fValid;
};

EntryView ViewEntry(int32_t entryId)
{
    EntryView v{};
    PadLib &lib = Lib();
    if (!lib.locksExist)
        return v;
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    if (const PadDeviceEntry *p = PadEntryById(entryId)) {
        v = EntryView{p->hFile, p->vendorId, p->productId, p->versionNumber, {}, p->hasAlternate != 0, true};
        std::memcpy(v.address, p->address, 6);
    }
    return v;
}

void SetHasAlternate(int32_t entryId)
{
    PadLib &lib = Lib();
    if (!lib.locksExist)
        return;
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    if (PadDeviceEntry *p = PadEntryById(entryId))
        p->hasAlternate = 1;
}

void StoreFirmware(int32_t entryId, const uint8_t *pBlock)
{
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    if (PadDeviceEntry *p = PadEntryById(entryId))
        std::memcpy(p->firmware, pBlock, kcbFirmware);
}

bool FAlternateWithAddress(int kind, const uint8_t *pAddress)
{
    if (FZeroAddress(pAddress))
        return false;
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    for (const PadAlternate &a : lib.alternates[kind])
        if (a.pszPath && std::memcmp(a.address, pAddress, 6) == 0)
            return true;
    return false;
}

bool FRunning()
{
    return Lib().readerRun && Lib().started;
}

void RoundSleep()
{
    PadSleepMs(int(Lib().msTimerPeriod) > kmsRound ? int(Lib().msTimerPeriod) : kmsRound);
}

// Reads a feature report of cb bytes with the id in byte 0; the device must take cb bytes.
bool ReadFeature(PadHidHandle h, uint8_t id, uint8_t *pBuf, uint16_t cb, uint16_t cbFeature)
{
    if (cbFeature < cb)
        return false;
    std::memset(pBuf, 0, cb);
    pBuf[0] = id;
    return Hid()->GetFeature(h, pBuf, cb);
}

void EndReader(int32_t entryId, bool fHandOver, int kind)
{
    if (fHandOver) {
        PadHandOver(entryId, kind);
    } else {
        PadUnregister(entryId);
        PadDestroyEntry(entryId);
    }
    PadReaderEnded();
}

// A pad behind an adapter: an entry sharing the adapter's handle; -1 when refused.
int32_t AddSharedEntry(int32_t adapterId, uint16_t vid, uint16_t pid, const uint8_t *pAddress)
{
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    const PadDeviceEntry *pAdapter = PadEntryById(adapterId);
    if (!pAdapter)
        return -1;
    int cPads = 0;
    PadDeviceEntry *pFree = nullptr;
    for (PadDeviceEntry &e : lib.entries) {
        if (!e.pszPath)
            pFree = pFree ? pFree : &e;
        else if (FIsHapticorPid(e.productId) || FIsJolticorPid(e.productId))
            ++cPads;
    }
    if (!pFree || cPads >= 4)
        return -1;
    char *pszPath = PadStrDup(pAdapter->pszPath);
    if (!pszPath)
        return -1;
    const int32_t id = pFree->id;
    *pFree = *pAdapter;
    pFree->id = id;
    pFree->pszPath = pszPath;
    pFree->pContainer = PadContainerDup(pAdapter->pContainer, pAdapter->cbContainer);
    pFree->cbContainer = pFree->pContainer ? pAdapter->cbContainer : 0;
    pFree->vendorId = vid;
    pFree->productId = pid;
    pFree->shared = 1;
    pFree->hasAlternate = 0;
    std::memcpy(pFree->address, pAddress, 6);
    return id;
}

void ClearPending(int32_t adapterId)
{
    PadLib &lib = Lib();
    if (!lib.locksExist)
        return;
    std::lock_guard<std::mutex> lock(lib.deviceLock);
    for (PadPendingAdapter &p : lib.pendingAdapters)
        if (p.inUse && p.entryId == adapterId)
            p = PadPendingAdapter{};
}

} // namespace

void PadStampReports(uint64_t prevUs, uint64_t nowUs, int n, int msInterval, uint64_t *pStamps)
{
    for (int i = 0; i < n; ++i)
        pStamps[i] = prevUs ? prevUs + uint64_t(i + 1) * (nowUs - prevUs) / uint64_t(n)
                            : nowUs - uint64_t(n - i - 1) * uint64_t(msInterval) * 1000;
}

int32_t PadSendModeReport(PadHidHandle h, uint8_t id, uint16_t cb, bool fCrc, uint16_t cbFeature)
{
    if (cbFeature < cb)
        return kErrTooLong;
    uint8_t report[kcbOutput] = {};
    report[0] = id;
    report[1] = kModeReportFlag;
    if (fCrc)
        PadCrcStore(kCrcFeatureWrite, report, cb);
    return Hid()->SetFeature(h, report, cb) ? 0 : kErrIo;
}

void PadReaderThread(int32_t entryId)
{
    IPadHid *pHid = Hid();
    const EntryView view = ViewEntry(entryId);
    const bool fCurrent = FIsHapticorPid(view.productId);
    PadHidCaps caps{};
    PadHidValueCap valueCaps[kcMaxValueCaps];
    Form form = Form::Unusable;
    int cCaps = 0;
    if (view.fValid && (fCurrent || FIsJolticorPid(view.productId)) && pHid->GetCaps(view.h, &caps) &&
        caps.inputReportLength >= kcbUsbReport &&
        caps.featureReportLength >= (fCurrent ? kcbCurrentFeatureMin : kcbPreviousFeatureMin)) {
        cCaps = pHid->GetFeatureValueCaps(view.h, valueCaps, kcMaxValueCaps);
        form = ReportForm(fCurrent, valueCaps, cCaps);
    }
    const bool fBluetooth = form == Form::Bluetooth;
    if (form == Form::Unusable || (fBluetooth && Lib().bluetooth == 0)) {
        EndReader(entryId, false, 0);
        return;
    }
    const uint16_t cbInput = caps.inputReportLength, cbFeature = caps.featureReportLength;
    const uint16_t cbReport = fBluetooth ? kcbBluetoothFrame : kcbUsbReport;
    uint32_t cbRead = cbInput;
    if (cbInput == cbReport)
        cbRead = uint32_t(cbReport) * kcReportsPerRead;
    uint8_t *pRead = static_cast<uint8_t *>(PadAlloc(cbRead));
    uint8_t *pFeature = static_cast<uint8_t *>(PadAlloc(cbFeature));
    auto finish = [&](bool fHandOver) {
        PadFree(pRead);
        PadFree(pFeature);
        EndReader(entryId, fHandOver, fCurrent ? kAltCurrent : kAltPrevious);
    };
    if (!pRead || !pFeature)
        return finish(false);

    // Firmware information.
    uint8_t block[kcbFirmware];
    if (fCurrent) {
        if (!ReadFeature(view.h, 0x20, pFeature, 64, cbFeature) ||
            (fBluetooth && !FPadCrcCheck(kCrcFeatureRead, pFeature, 64)))
            return finish(false);
        PadFirmwareBlock(true, pFeature, block);
        const bool fNewLayout =
            view.productId == HapticorAltPid || PadBuildNumber(block) > kHapticorNewCalibrationBuild;
        const Cap want = fNewLayout ? Cap{uint16_t(fBluetooth ? 0xFF80 : 0xFF00), 0x33, 40, 0x05}
                                    : Cap{0xFF00, 0x23, 40, 0x05};
        if (!FHasCap(valueCaps, cCaps, want))
            return finish(false);
    } else {
        if (!ReadFeature(view.h, 0xA3, pFeature, 49, cbFeature))
            return finish(false);
        const uint16_t version = uint16_t(pFeature[35] | (pFeature[36] << 8));
        if (version <= 0x30FF)
            return finish(false);
        PadFirmwareBlock(false, pFeature, block);
    }
    StoreFirmware(entryId, block);

    if (!fBluetooth &&
        PadSendModeReport(view.h, fCurrent ? 0x08 : 0x14, fCurrent ? 48 : 17, false, cbFeature) < 0)
        return finish(false);

    // Calibration.
    const bool fPrevUsb = !fCurrent && !fBluetooth;
    const uint16_t cbCal = fPrevUsb ? 37 : 41;
    if (!ReadFeature(view.h, fPrevUsb ? 0x02 : 0x05, pFeature, cbCal, cbFeature) ||
        (fBluetooth && !FPadCrcCheck(kCrcFeatureRead, pFeature, cbCal)))
        return finish(false);
    PadCalibration cal;
    PadReadCalibration(pFeature, !fBluetooth, &cal);
    if (PadRegister(entryId, fBluetooth ? kConnBluetooth : kConnUsb, &cal) < 0 || !FRunning())
        return finish(false);

    const int msInterval = fBluetooth ? 2 : (view.productId == HapticorAltPid ? 1 : 4);
    uint64_t prevUs = 0, firstFullUs = 0, homeSinceUs = 0;
    bool fSeenFull = false, fModeSent = false;
    uint64_t stamps[kcReportsPerRead];
    while (FRunning()) {
        if (fBluetooth && fCurrent && ViewEntry(entryId).fHasAlternate) {
            // The pad is on its cable too: keep the wireless link busy until it drops.
            if (!fModeSent) {
                PadSendModeReport(view.h, 0x08, 48, false, cbFeature);
                fModeSent = true;
            }
            uint8_t empty[kcbOutput] = {0x02};
            if (PadWriteReport(entryId, empty, kcbOutput) < 0)
                break;
            PadSleepMs(1);
            continue;
        }
        const int cb = pHid->Read(view.h, pRead, cbRead, fBluetooth ? kmsBluetoothRead : kPadHidWaitForever);
        if (cb < 0)
            break;
        if (cb < kcbUsbReport)
            continue;
        int n = cb / cbReport;
        if (n < 1)
            n = 1;
        if (n > kcReportsPerRead)
            n = kcReportsPerRead;
        const uint64_t nowUs = PadNowUs();
        PadStampReports(prevUs, nowUs, n, msInterval, stamps);
        bool fEnd = false;
        for (int i = 0; i < n && !fEnd; ++i) {
            const uint8_t *r = pRead + i * cbReport;
            PadReport rep;
            if (fBluetooth) {
                if (r[0] == 0x01) {
                    fEnd = fSeenFull; // a pad falling back to short reports is opened afresh
                    continue;
                }
                if (!fSeenFull) {
                    fSeenFull = true;
                    firstFullUs = nowUs;
                }
                if (!FPadCrcCheck(kCrcInput, r, kcbBluetoothFrame))
                    continue;
                PadParseHapticor(r + 1, &rep);
            } else if (fCurrent) {
                PadParseHapticor(r, &rep);
            } else {
                PadParseJolticor(r, &rep);
            }
            PadStoreSample(entryId, rep, stamps[i]);
            if (fBluetooth && fCurrent) {
                if (!(rep.buttons & PAD_BTN_HOME))
                    homeSinceUs = 0;
                else if (!homeSinceUs)
                    homeSinceUs = stamps[i];
                else if (stamps[i] - homeSinceUs > kusHomeHandOver)
                    SetHasAlternate(entryId);
            }
        }
        if (fEnd)
            break;
        prevUs = nowUs;
        RoundSleep();
        if (fBluetooth && fSeenFull && PadNowUs() - firstFullUs <= kusBluetoothSetup) {
            PadLib &lib = Lib();
            if (lib.locksExist) {
                std::lock_guard<std::mutex> lock(lib.apiLock);
                if (PadSlot *pSlot = PadConnectedSlotByEntry(entryId))
                    PadSendBluetoothSetup(pSlot);
            }
        }
    }
    const EntryView last = ViewEntry(entryId);
    finish(last.fHasAlternate && fCurrent && FAlternateWithAddress(kAltCurrent, last.address));
}

void PadAdapterThread(int32_t adapterId)
{
    IPadHid *pHid = Hid();
    PadLib &lib = Lib();
    const EntryView view = ViewEntry(adapterId);
    PadHidCaps caps{};
    PadHidValueCap valueCaps[kcMaxValueCaps];
    bool fUsable = view.fValid && pHid->GetCaps(view.h, &caps) && caps.inputReportLength >= kcbUsbReport &&
                   caps.featureReportLength >= 49;
    if (fUsable) {
        const int cCaps = pHid->GetFeatureValueCaps(view.h, valueCaps, kcMaxValueCaps);
        static constexpr Cap kNeeded[] = {{0xFF80, 0x43, 48, 0xA3},
                                          {0xFF00, 0x24, 36, 0x02},
                                          {0xFF80, 0x57, 48, 0xE1},
                                          {0xFF02, 0x21, 15, 0x12},
                                          {0xFF80, 0x57, 4, 0xE3}};
        for (const Cap &c : kNeeded)
            fUsable = fUsable && FHasCap(valueCaps, cCaps, c);
        bool fSixteen = false;
        for (int i = 0; i < cCaps; ++i)
            fSixteen = fSixteen || (valueCaps[i].usagePage == 0xFF80 && valueCaps[i].usage == 0x57 &&
                                    valueCaps[i].reportCount == 16);
        fUsable = fUsable && fSixteen;
    }
    const uint16_t cbFeature = caps.featureReportLength;
    const uint32_t cbRead =
        caps.inputReportLength == kcbUsbReport ? kcbUsbReport * kcReportsPerRead : caps.inputReportLength;
    uint8_t *pRead = fUsable ? static_cast<uint8_t *>(PadAlloc(cbRead)) : nullptr;
    uint8_t *pFeature = fUsable ? static_cast<uint8_t *>(PadAlloc(cbFeature)) : nullptr;
    int32_t padId = 0;
    bool fWaitNoPad = false, fFirstRound = true;
    if (pRead && pFeature && ReadFeature(view.h, 0xE1, pFeature, 49, cbFeature)) {
        uint64_t prevUs = 0;
        uint64_t stamps[kcReportsPerRead];
        while (FRunning()) {
            const int cb = pHid->Read(view.h, pRead, cbRead, kmsAdapterRead);
            if (cb < 0)
                break;
            if (cb >= kcbUsbReport) {
                const int n = cb % kcbUsbReport == 0 ? cb / kcbUsbReport : 1;
                const bool fNoPad = pRead[(n - 1) * kcbUsbReport + 31] & 0x04;
                const uint64_t nowUs = PadNowUs();
                if (fWaitNoPad) {
                    fWaitNoPad = !fNoPad;
                } else if (!padId && !fNoPad) {
                    if (!ReadFeature(view.h, 0xE3, pFeature, 5, cbFeature))
                        break;
                    const uint16_t vid = uint16_t(pFeature[1] | (pFeature[2] << 8));
                    const uint16_t pid = uint16_t(pFeature[3] | (pFeature[4] << 8));
                    if (vid != ZqeVendorId || !FIsJolticorPid(pid) || view.versionNumber <= 22)
                        break;
                    if (!ReadFeature(view.h, 0x12, pFeature, 16, cbFeature))
                        break;
                    uint8_t address[6];
                    for (int i = 0; i < 6; ++i)
                        address[i] = pFeature[6 - i];
                    bool fServed = false;
                    if (!FZeroAddress(address)) {
                        std::lock_guard<std::mutex> lock(lib.deviceLock);
                        for (const PadDeviceEntry &e : lib.entries)
                            fServed = fServed || (FIsActivePad(e) && std::memcmp(e.address, address, 6) == 0);
                    }
                    const int32_t id = fServed ? -1 : AddSharedEntry(adapterId, vid, pid, address);
                    bool fRefuse = id < 0;
                    if (!fRefuse) {
                        padId = id;
                        fRefuse = !ReadFeature(view.h, 0xA3, pFeature, 49, cbFeature) ||
                                  uint16_t(pFeature[35] | (pFeature[36] << 8)) < kMinJolticorFirmware;
                        if (!fRefuse) {
                            uint8_t block[kcbFirmware];
                            PadFirmwareBlock(false, pFeature, block);
                            StoreFirmware(padId, block);
                            PadCalibration cal;
                            fRefuse = !ReadFeature(view.h, 0x02, pFeature, 37, cbFeature);
                            if (!fRefuse) {
                                PadReadCalibration(pFeature, false, &cal);
                                fRefuse = PadRegister(padId, kConnUsb, &cal) < 0;
                            }
                        }
                        if (fRefuse) {
                            PadDestroyEntry(padId);
                            padId = 0;
                        }
                    }
                    if (fRefuse) {
                        PadSendModeReport(view.h, 0xE2, 17, false, cbFeature);
                        fWaitNoPad = true;
                    }
                } else if (padId && fNoPad) {
                    if (ViewEntry(padId).fHasAlternate) {
                        PadHandOver(padId, kAltPrevious);
                    } else {
                        PadUnregister(padId);
                        PadDestroyEntry(padId);
                    }
                    padId = 0;
                } else if (padId) {
                    PadStampReports(prevUs, nowUs, n, 8, stamps);
                    for (int i = 0; i < n; ++i) {
                        PadReport rep;
                        PadParseJolticor(pRead + i * kcbUsbReport, &rep);
                        PadStoreSample(padId, rep, stamps[i]);
                    }
                }
                prevUs = nowUs;
            }
            if (fFirstRound && lib.initialScan)
                ClearPending(adapterId);
            fFirstRound = false;
            RoundSleep();
        }
    }
    PadFree(pRead);
    PadFree(pFeature);
    ClearPending(adapterId);
    if (padId) {
        if (ViewEntry(padId).fHasAlternate) {
            PadHandOver(padId, kAltPrevious);
        } else {
            PadUnregister(padId);
            PadDestroyEntry(padId);
        }
    }
    PadUnregister(adapterId);
    PadDestroyEntry(adapterId);
    PadReaderEnded();
}

void PadHandOver(int32_t entryId, int kind)
{
    PadLib &lib = Lib();
    IPadHid *pHid = Hid();
    if (!lib.locksExist)
        return;
    char *pszPath = nullptr;
    char16_t *pContainer = nullptr;
    uint32_t cbContainer = 0;
    {
        std::lock_guard<std::mutex> lock(lib.deviceLock);
        const PadDeviceEntry *pEntry = PadEntryById(entryId);
        if (pEntry && !FZeroAddress(pEntry->address))
            for (const PadAlternate &a : lib.alternates[kind])
                if (a.pszPath && std::memcmp(a.address, pEntry->address, 6) == 0) {
                    pszPath = PadStrDup(a.pszPath);
                    pContainer = PadContainerDup(a.pContainer, a.cbContainer);
                    cbContainer = pContainer ? a.cbContainer : 0;
                    break;
                }
    }
    const PadHidHandle h = pszPath ? pHid->Open(pszPath) : 0;
    if (!h) {
        PadFree(pszPath);
        PadFree(pContainer);
        PadUnregister(entryId);
        PadDestroyEntry(entryId);
        return;
    }
    {
        // Same position, so the same id: the new reader re-registers in the same slot.
        std::lock_guard<std::mutex> lock(lib.deviceLock);
        PadDeviceEntry &e = lib.entries[entryId - 1];
        if (!e.shared && e.hFile)
            pHid->Close(e.hFile);
        PadFree(e.pszPath);
        PadFree(e.pContainer);
        e.pszPath = pszPath;
        e.hFile = h;
        e.shared = 0;
        e.hasAlternate = 0;
        e.pContainer = pContainer;
        e.cbContainer = cbContainer;
    }
    if (!PadStartReader(entryId, false)) {
        PadUnregister(entryId);
        PadDestroyEntry(entryId);
    }
}

} // namespace padlib
