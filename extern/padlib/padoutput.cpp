#include "extern/padlib/padids.h"
#include "extern/padlib/padlib_impl.h"

#include <cstring>

// Output reports: staging keeps at most one report per pad in flight and merges every later
// change into one next report; the output thread writes queued reports one at a time.
namespace padlib {

namespace {

constexpr uint8_t kHapticorOutputId = 0x02;
constexpr uint8_t kJolticorOutputId = 0x05;
constexpr uint8_t kHapticorBtId = 0x31;
constexpr uint8_t kJolticorBtId = 0x11;
constexpr uint16_t kFeatureVersionEnhancedRumble = 544;
constexpr uint16_t kFeatureVersionMultiZone = 663;
constexpr uint8_t kDefaultTriggerStrength = 11;
constexpr uint8_t kFullRumbleStrength = 8;
constexpr int32_t kDefaultMotionFlags = 9;
constexpr uint8_t kVolumeKeep = 255;

struct UserDefault
{
    uint8_t rgb[3];
    uint8_t pattern;
};
constexpr UserDefault kUserDefaults[4] = {
    {{0, 0, 64}, 0x04}, {{64, 0, 0}, 0x0A}, {{0, 64, 0}, 0x15}, {{32, 0, 32}, 0x1B}};

uint16_t ReportLength(const PadSlot &slot)
{
    return FSlotIsCurrentPad(slot) ? kcbOutput : kcbPrevOutput;
}

void WriteDone(int32_t result, uint16_t cb, int32_t entryId);

// Stages one change: written into a fresh report and queued when nothing is in flight,
// else merged into the next report. apply(report, fMerged) sets the id, flags and bytes.
template <class F> int32_t Stage(PadSlot *pSlot, F &&apply)
{
    PadSlot &slot = *pSlot;
    if (!slot.pInFlight) {
        slot.pInFlight = slot.staging[0];
        std::memset(slot.pInFlight, 0, kcbOutput);
        apply(slot.pInFlight, false);
        const int32_t hr = PadQueueReport(&slot, slot.pInFlight, ReportLength(slot));
        if (hr < 0)
            slot.pInFlight = nullptr; // nothing went out: the next change starts afresh
        return hr;
    }
    slot.pNext = slot.pInFlight == slot.staging[0] ? slot.staging[1] : slot.staging[0];
    apply(slot.pNext, true);
    return 0;
}

void SetId(const PadSlot &slot, uint8_t *r)
{
    r[0] = FSlotIsCurrentPad(slot) ? kHapticorOutputId : kJolticorOutputId;
}

uint8_t TriggerNibble(const PadSlot &slot)
{
    return slot.triggerStrength == 0 ? 10 : uint8_t(kDefaultTriggerStrength - slot.triggerStrength);
}

uint8_t RumbleAttenuation(uint8_t level)
{
    return level == 0 ? 7 : uint8_t(kFullRumbleStrength - level);
}

void WriteDone(int32_t, uint16_t, int32_t entryId)
{
    PadLib &lib = Lib();
    if (!lib.locksExist)
        return;
    std::lock_guard<std::mutex> lock(lib.apiLock);
    PadSlot *pSlot = PadConnectedSlotByEntry(entryId);
    if (!pSlot || !pSlot->pInFlight)
        return;
    std::memset(pSlot->pInFlight, 0, kcbOutput);
    pSlot->pInFlight = pSlot->pNext;
    pSlot->pNext = nullptr;
    if (pSlot->pInFlight && PadQueueReport(pSlot, pSlot->pInFlight, ReportLength(*pSlot)) < 0)
        pSlot->pInFlight = nullptr;
}

// The handle, product and capabilities of a device entry's device.
struct EntryIo
{
    PadHidHandle h;
    uint16_t pid;
    PadHidCaps caps;
};

int32_t EntryDevice(int32_t entryId, EntryIo *pIo)
{
    PadHidHandle *ph = &pIo->h;
    uint16_t *pPid = &pIo->pid;
    PadHidCaps *pCaps = &pIo->caps;
    {
        PadLib &lib = Lib();
        if (!lib.locksExist)
            return kErrNotFound;
        std::lock_guard<std::mutex> lock(lib.deviceLock);
        const PadDeviceEntry *pEntry = PadEntryById(entryId);
        if (!pEntry || !pEntry->hFile)
            return kErrNoSuch;
        *ph = pEntry->hFile;
        *pPid = pEntry->productId;
    }
    IPadHid *pHid = Hid();
    return pHid && pHid->GetCaps(*ph, pCaps) ? 0 : kErrIo;
}

PadQueueNode *TakePending()
{
    PadLib &lib = Lib();
    PadQueueNode *pNode = lib.pPending;
    if (pNode)
        lib.pPending = pNode->pNext;
    return pNode;
}

} // namespace

void PadDefaultColour(int32_t userIndex, uint8_t *pRgb)
{
    if (userIndex >= 1 && userIndex <= 4)
        std::memcpy(pRgb, kUserDefaults[userIndex - 1].rgb, 3);
    else
        std::memset(pRgb, 0, 3);
}

uint8_t PadPlayerPattern(int32_t userIndex)
{
    return userIndex >= 1 && userIndex <= 4 ? kUserDefaults[userIndex - 1].pattern : 0;
}

void PadResetOutputDefaults(PadSlot *pSlot)
{
    PadSlot &s = *pSlot;
    PadDefaultColour(s.userIndex, s.defaultColour);
    std::memset(s.currentColour, 0, 3);
    s.rumbleMode = 1;
    s.rumbleStrength = kFullRumbleStrength;
    s.triggerStrength = kDefaultTriggerStrength;
    s.micMute = 0;
    s.audioFlags = 0;
    std::memset(s.trigger, 0, sizeof(s.trigger));
    PadTriggerOffBlock(s.trigger + 1);
    PadTriggerOffBlock(s.trigger + 1 + kcbTriggerBlock);
    s.motionFlags = kDefaultMotionFlags;
    std::memset(s.staging, 0, sizeof(s.staging));
    s.pInFlight = s.pNext = nullptr;
}

void PadTriggerWireBlock(const PadSlot &slot, const uint8_t *pStored, uint8_t *pWire)
{
    std::memcpy(pWire, pStored, kcbTriggerBlock);
    if (slot.productId != HapticorPid || PadFeatureVersion(slot) >= kFeatureVersionMultiZone)
        return;
    const PadTriggerMode mode = PadTriggerDecode(pStored, nullptr);
    if (mode == PADTRIG_MultiResistance || mode == PADTRIG_Ramp || mode == PADTRIG_MultiVibration)
        PadTriggerOffBlock(pWire);
}

void PadQueueInit()
{
    PadLib &lib = Lib();
    std::lock_guard<std::mutex> lock(lib.queueLock);
    lib.pPending = nullptr;
    lib.pFree = nullptr;
    lib.queueSem = 0;
    for (int i = kcQueueNode - 1; i >= 0; --i) {
        lib.nodes[i] = PadQueueNode{};
        lib.nodes[i].pNext = lib.pFree;
        lib.pFree = &lib.nodes[i];
    }
}

void PadQueueWake()
{
    PadLib &lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.queueLock);
        ++lib.queueSem;
    }
    lib.queueCv.notify_one();
}

int32_t PadQueueReport(PadSlot *pSlot, const uint8_t *pReport, uint16_t cb)
{
    PadSlot &slot = *pSlot;
    uint8_t *pCopy = static_cast<uint8_t *>(PadAlloc(cb ? cb : 1));
    if (!pCopy)
        return kErrNoMemory;
    std::memcpy(pCopy, pReport, cb);
    if (FSlotIsCurrentPad(slot) && cb >= kcbOutput) {
        if (slot.rumbleMode == 2 || slot.rumbleMode == 3)
            pCopy[1] |= 0x02;
        if (slot.productId == HapticorAltPid && slot.rumbleMode == 3)
            pCopy[39] |= 0x04;
        if (slot.productId == HapticorPid && !(pCopy[2] & 0x40)) {
            pCopy[2] |= 0x40;
            pCopy[37] = uint8_t((TriggerNibble(slot) << 4) | RumbleAttenuation(slot.rumbleStrength));
            if (slot.rumbleMode == 3 && PadFeatureVersion(slot) >= kFeatureVersionEnhancedRumble)
                pCopy[39] |= 0x04;
        }
    }
    PadLib &lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.queueLock);
        PadQueueNode *pNode = lib.pFree;
        if (!pNode) {
            PadFree(pCopy);
            return kErrNoMemory;
        }
        lib.pFree = pNode->pNext;
        *pNode = PadQueueNode{slot.entryId, pCopy, cb, WriteDone, nullptr};
        PadQueueNode **ppTail = &lib.pPending;
        while (*ppTail)
            ppTail = &(*ppTail)->pNext;
        *ppTail = pNode;
        ++lib.queueSem;
    }
    lib.queueCv.notify_one();
    return 0;
}

void PadOutputThread()
{
    PadLib &lib = Lib();
    for (;;) {
        PadQueueNode *pNode = nullptr;
        {
            std::unique_lock<std::mutex> lock(lib.queueLock);
            lib.queueCv.wait(lock, [&] { return lib.queueSem > 0; });
            --lib.queueSem;
            if (!lib.outputRun)
                break;
            pNode = TakePending();
        }
        if (!pNode)
            continue;
        const int32_t hr = PadWriteReport(pNode->entryId, pNode->pReport, pNode->cb);
        // The queue lock is left before the callback, which takes the API lock.
        pNode->pfnDone(hr, pNode->cb, pNode->entryId);
        PadFree(pNode->pReport);
        std::lock_guard<std::mutex> lock(lib.queueLock);
        pNode->pReport = nullptr;
        pNode->pNext = lib.pFree;
        lib.pFree = pNode;
    }
    std::lock_guard<std::mutex> lock(lib.queueLock);
    while (PadQueueNode *pNode = TakePending()) {
        PadFree(pNode->pReport);
        pNode->pReport = nullptr;
    }
}

int32_t PadWriteReport(int32_t entryId, const uint8_t *pReport, uint16_t cb)
{
    IPadHid *pHid = Hid();
    EntryIo io{};
    if (const int32_t hr = EntryDevice(entryId, &io); hr < 0)
        return hr;
    const uint16_t cbOut = io.caps.outputReportLength;
    if (cbOut < cb)
        return kErrTooLong;
    const bool fCurrent = FIsHapticorPid(io.pid);
    const bool fBluetooth = cbOut > (io.pid == HapticorAltPid ? kcbUsbReport : kcbOutput);
    uint8_t *pFrame = static_cast<uint8_t *>(PadAlloc(cbOut ? cbOut : 1));
    if (!pFrame)
        return kErrNoMemory;
    std::memset(pFrame, 0, cbOut);
    uint32_t cbWrite = cbOut;
    if (!fBluetooth) {
        std::memcpy(pFrame, pReport, cb);
        pFrame[0] = fCurrent ? kHapticorOutputId : kJolticorOutputId;
    } else {
        if (cbOut < kcbBluetoothFrame) {
            PadFree(pFrame);
            return kErrIo;
        }
        pFrame[0] = fCurrent ? kHapticorBtId : kJolticorBtId;
        pFrame[1] = fCurrent ? 0x00 : 0xC0;
        pFrame[2] = fCurrent ? 0x10 : 0x00;
        if (cb > 1)
            std::memcpy(pFrame + 3, pReport + 1, cb - 1);
        PadCrcStore(kCrcOutput, pFrame, kcbBluetoothFrame);
        cbWrite = kcbBluetoothFrame;
    }
    const bool fOk = pHid->Write(io.h, pFrame, cbWrite, fBluetooth ? kmsBluetoothWrite : kPadHidWaitForever);
    PadFree(pFrame);
    return fOk ? int32_t(cb) : kErrIo;
}

int32_t PadWriteFeature(int32_t entryId, const uint8_t *pReport, uint16_t cb)
{
    IPadHid *pHid = Hid();
    EntryIo io{};
    if (const int32_t hr = EntryDevice(entryId, &io); hr < 0)
        return hr;
    if (io.caps.featureReportLength < cb)
        return kErrTooLong;
    uint8_t *pBuf = static_cast<uint8_t *>(PadAlloc(io.caps.featureReportLength));
    if (!pBuf)
        return kErrNoMemory;
    std::memset(pBuf, 0, io.caps.featureReportLength);
    std::memcpy(pBuf, pReport, cb);
    int32_t hr = 0;
    if (io.caps.inputReportLength > kcbUsbReport) {
        if (pBuf[0] == 0xE0 || cb < 5)
            hr = kErrIo;
        else
            PadCrcStore(kCrcFeatureWrite, pBuf, cb);
    }
    if (hr == 0 && !pHid->SetFeature(io.h, pBuf, cb))
        hr = kErrIo;
    PadFree(pBuf);
    return hr;
}

// Direct writes: full state, Bluetooth set-up and release go out at once, results ignored.
void PadSendFullState(PadSlot *pSlot)
{
    PadSlot &s = *pSlot;
    if (!s.connected)
        return;
    uint8_t r[kcbOutput] = {};
    if (FSlotIsCurrentPad(s)) {
        r[0] = kHapticorOutputId;
        r[1] = 0x0D;
        r[2] = 0x17;
        if (s.micMute) {
            r[9] = 1;
            r[10] = 0x10;
        }
        PadTriggerWireBlock(s, s.trigger + 1 + kcbTriggerBlock, r + 11);
        PadTriggerWireBlock(s, s.trigger + 1, r + 22);
        r[44] = PadPlayerPattern(s.userIndex);
        std::memcpy(r + 45, s.currentColour, 3);
        PadWriteReport(s.entryId, r, kcbOutput);
        return;
    }
    r[0] = kJolticorOutputId;
    r[1] = 0x01;
    PadWriteReport(s.entryId, r, kcbPrevOutput);
    if (s.userIndex) {
        std::memset(r, 0, sizeof(r));
        r[0] = kJolticorOutputId;
        r[1] = 0x02;
        std::memcpy(r + 6, s.defaultColour, 3);
        PadWriteReport(s.entryId, r, kcbPrevOutput);
    }
}

void PadSendBluetoothSetup(PadSlot *pSlot)
{
    PadSlot &s = *pSlot;
    uint8_t r[kcbOutput] = {};
    r[0] = kHapticorOutputId;
    r[2] = 0x08;
    PadWriteReport(s.entryId, r, kcbOutput);
    std::memset(r, 0, sizeof(r));
    r[0] = kHapticorOutputId;
    r[2] = 0x14;
    r[44] = PadPlayerPattern(s.userIndex);
    std::memcpy(r + 45, s.currentColour, 3);
    PadWriteReport(s.entryId, r, kcbOutput);
}

void PadSendRelease(PadSlot *pSlot)
{
    PadSlot &s = *pSlot;
    if (!s.connected)
        return;
    const bool fCurrent = FSlotIsCurrentPad(s);
    uint8_t r[kcbOutput] = {};
    SetId(s, r);
    if (!s.userIndex) {
        PadWriteReport(s.entryId, r, 0);
    } else if (fCurrent) {
        r[1] = 0x8D;
        r[2] = 0x5B;
        r[8] = s.audioFlags & 0x30;
        r[11] = kTriggerWireOff;
        r[22] = kTriggerWireOff;
        PadWriteReport(s.entryId, r, kcbOutput);
        s.rumbleMode = 1;
    } else {
        r[2] = 0x03;
        PadWriteReport(s.entryId, r, kcbPrevOutput);
    }
    if (fCurrent && s.connectionType == kConnBluetooth) {
        std::memset(r, 0, sizeof(r));
        r[0] = kHapticorOutputId;
        r[2] = 0x04;
        r[47] = 255;
        PadWriteReport(s.entryId, r, kcbOutput);
    }
}

int32_t PadOutRumble(PadSlot *pSlot, uint8_t large, uint8_t small)
{
    PadSlot &s = *pSlot;
    if (!s.connected || s.rumbleStrength == 0)
        return 0;
    if (FSlotIsCurrentPad(s))
        return Stage(&s, [&](uint8_t *r, bool) {
            SetId(s, r);
            r[1] |= 0x01;
            r[3] = small;
            r[4] = large;
        });
    const uint8_t level = s.rumbleStrength;
    return Stage(&s, [&](uint8_t *r, bool fMerged) {
        auto scale = [&](uint8_t v) -> uint8_t {
            if (level != 5 && level != 6)
                return v;
            if (fMerged)
                return PadScaleMotor(v, level == 6 ? 75 : 50);
            const uint8_t scaled = uint8_t(v >> (level == 6 ? 1 : 2));
            return v && !scaled ? 1 : scaled;
        };
        SetId(s, r);
        r[1] |= 0x01;
        r[4] = scale(small);
        r[5] = scale(large);
    });
}

int32_t PadOutLightColour(PadSlot *pSlot, const uint8_t *pRgb)
{
    PadSlot &s = *pSlot;
    if (!s.connected)
        return 0;
    return Stage(&s, [&](uint8_t *r, bool) {
        SetId(s, r);
        if (FSlotIsCurrentPad(s)) {
            r[2] |= 0x04;
            std::memcpy(r + 45, pRgb, 3);
        } else {
            r[1] |= 0x02;
            std::memcpy(r + 6, pRgb, 3);
        }
    });
}

int32_t PadOutLightReset(PadSlot *pSlot)
{
    PadSlot &s = *pSlot;
    PadDefaultColour(s.userIndex, s.defaultColour);
    std::memset(s.currentColour, 0, 3);
    return PadOutLightColour(&s, FSlotIsCurrentPad(s) ? s.currentColour : s.defaultColour);
}

int32_t PadOutMicMute(PadSlot *pSlot, uint8_t on)
{
    PadSlot &s = *pSlot;
    if (!s.connected || !FSlotIsCurrentPad(s))
        return 0;
    const int32_t hr = Stage(&s, [&](uint8_t *r, bool) {
        SetId(s, r);
        r[2] |= 0x03;
        r[9] = on;
        r[10] = on ? 0x10 : 0;
        if (s.rumbleStrength == 0)
            r[10] |= 0x80;
    });
    s.micMute = on;
    return hr;
}

int32_t PadOutMicRouting(PadSlot *pSlot, bool fNoMicrophone)
{
    PadSlot &s = *pSlot;
    if (!s.connected || !FSlotIsCurrentPad(s))
        return 0;
    s.audioFlags = uint8_t((s.audioFlags & ~0x0C) | (fNoMicrophone ? 0x0C : 0));
    return Stage(&s, [&](uint8_t *r, bool) {
        SetId(s, r);
        r[1] |= 0x80;
        r[8] = s.audioFlags;
    });
}

int32_t PadOutAudioRoute(PadSlot *pSlot, int32_t route)
{
    PadSlot &s = *pSlot;
    if (!s.connected)
        return PAD_ERR_NOT_CONNECTED;
    const uint8_t bits = uint8_t((route << 4) & 0x30);
    if (FSlotIsCurrentPad(s)) {
        if (route == 4)
            return PAD_ERR_NOT_CONNECTED;
        s.audioFlags = uint8_t((s.audioFlags & ~0x30) | bits);
        return Stage(&s,
                     [&](uint8_t *r, bool) {
                         SetId(s, r);
                         r[1] |= 0x80;
                         r[8] = s.audioFlags;
                     }) < 0
                   ? PAD_ERR_FATAL
                   : PAD_OK;
    }
    const uint8_t feature[3] = {0xE0, 0x00, uint8_t(route)};
    const int32_t hr = PadWriteFeature(s.entryId, feature, sizeof(feature));
    s.audioFlags = uint8_t((s.audioFlags & ~0x30) | bits);
    return hr < 0 ? PAD_ERR_FATAL : PAD_OK;
}

int32_t PadOutVolumes(PadSlot *pSlot, const uint8_t *pLevels)
{
    PadSlot &s = *pSlot;
    if (!s.connected)
        return 0;
    const uint8_t speaker = pLevels[0], phones = pLevels[1], mic = pLevels[3];
    return Stage(&s, [&](uint8_t *r, bool) {
        SetId(s, r);
        if (FSlotIsCurrentPad(s)) {
            if (speaker != kVolumeKeep) {
                r[1] |= 0x20;
                r[6] = g_hapticorSpeakerLevels[speaker];
            }
            if (phones != kVolumeKeep) {
                r[1] |= 0x10;
                r[5] = g_hapticorHeadphoneLevels[phones];
            }
            if (mic != kVolumeKeep) {
                r[1] |= 0x40;
                r[7] = g_microphoneLevels[mic];
            }
            return;
        }
        if (speaker != kVolumeKeep) {
            r[1] |= 0x80;
            r[22] = g_jolticorSpeakerLevels[speaker];
        }
        if (phones != kVolumeKeep) {
            r[1] |= 0x30;
            r[19] = r[20] = g_jolticorHeadphoneLevels[phones];
        }
        if (mic != kVolumeKeep) {
            r[1] |= 0x40;
            r[21] = g_microphoneLevels[mic];
        }
    });
}

int32_t PadOutRumbleMode(PadSlot *pSlot, int32_t mode)
{
    PadSlot &s = *pSlot;
    s.rumbleMode = uint8_t(mode);
    if (!s.connected || !FSlotIsCurrentPad(s) || s.pInFlight)
        return 0;
    return Stage(&s, [&](uint8_t *r, bool) { SetId(s, r); });
}

int32_t PadOutRumbleStrength(PadSlot *pSlot, uint8_t level)
{
    PadSlot &s = *pSlot;
    const uint8_t old = s.rumbleStrength;
    int32_t hr = 0;
    if (s.connected && s.productId == HapticorPid) {
        s.rumbleStrength = level; // the queued report's motor power follows the new level
        if (level == 0 && old != 0) {
            hr = Stage(&s, [&](uint8_t *r, bool) {
                SetId(s, r);
                r[2] |= 0x02;
                r[10] |= 0x80;
            });
        } else if (level != 0) {
            hr = Stage(&s, [&](uint8_t *r, bool) {
                SetId(s, r);
                r[2] |= 0x40;
                if (old == 0) {
                    r[2] |= 0x02;
                    r[10] &= uint8_t(~0x80);
                }
                r[37] |= uint8_t(((kFullRumbleStrength - level) & 7) | (TriggerNibble(s) << 4));
            });
        }
    } else if (s.connected && !FSlotIsCurrentPad(s) && old != 0 && level == 0) {
        hr = PadOutRumble(&s, 0, 0);
    }
    s.rumbleStrength = level;
    return hr;
}

int32_t PadOutTriggers(PadSlot *pSlot, const uint8_t *pEncoded)
{
    PadSlot &s = *pSlot;
    const uint8_t targets = pEncoded[0];
    int32_t hr = 0;
    if (s.connected && FSlotIsCurrentPad(s) && s.triggerStrength != 0) {
        hr = Stage(&s, [&](uint8_t *r, bool) {
            SetId(s, r);
            if (targets & PAD_TRIGGER_LEFT) {
                r[1] |= 0x08;
                PadTriggerWireBlock(s, pEncoded + 1, r + 22);
            }
            if (targets & PAD_TRIGGER_RIGHT) {
                r[1] |= 0x04;
                PadTriggerWireBlock(s, pEncoded + 1 + kcbTriggerBlock, r + 11);
            }
        });
    }
    if (targets & PAD_TRIGGER_LEFT)
        std::memcpy(s.trigger + 1, pEncoded + 1, kcbTriggerBlock);
    if (targets & PAD_TRIGGER_RIGHT)
        std::memcpy(s.trigger + 1 + kcbTriggerBlock, pEncoded + 1 + kcbTriggerBlock, kcbTriggerBlock);
    s.trigger[0] |= targets;
    return hr;
}

} // namespace padlib
