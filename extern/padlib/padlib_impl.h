#pragma once

#include "extern/padlib/padhid.h"
#include "extern/padlib/padlib.h"
#include "extern/padlib/padmotion.h"
#include "extern/padlib/padtrigger.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// The library's own state and the operations its parts share. One instance, static storage.
namespace padlib {

// Codes that travel between the library's layers; the entry points map them to PAD_ codes.
constexpr int32_t kErrUserInUse = int32_t(0x80010001u);
constexpr int32_t kErrNotFound = int32_t(0x80010002u); // also: locks missing
constexpr int32_t kErrNoMemory = int32_t(0x80010004u);
constexpr int32_t kErrTooLong = int32_t(0x80010028u);
constexpr int32_t kErrIo = int32_t(0x8001002Bu);
constexpr int32_t kErrNoSuch = int32_t(0x8001002Du);
constexpr int32_t kErrThreadTable = int32_t(0x80010037u);

constexpr int kcSlot = 4;
constexpr int kcEntry = 8;
constexpr int kcSample = 64;
constexpr int kcAlternate = 4;
constexpr int kcbOutput = 48;     // current pad output report as built
constexpr int kcbPrevOutput = 32; // previous pad output report as built
constexpr int kcbFirmware = 64;
constexpr int kcbBluetoothFrame = 78;
constexpr int kcbUsbReport = 64;
constexpr int kcchPath = 1024;
constexpr int kmsThreadJoin = 5000;
constexpr int kmsBluetoothWrite = 5000;

constexpr int32_t kConnUsb = 0;
constexpr int32_t kConnBluetooth = 1;

// CRC prefixes: the Bluetooth HID transaction header of the frame's kind.
constexpr uint8_t kCrcInput = 0xA1;
constexpr uint8_t kCrcOutput = 0xA2;
constexpr uint8_t kCrcFeatureRead = 0xA3;
constexpr uint8_t kCrcFeatureWrite = 0x53;

struct PadSampleTouch
{
    uint8_t id;
    uint16_t x, y;
};

struct PadSample
{
    uint64_t timestamp; // microseconds
    uint32_t buttons;
    uint8_t leftX, leftY, rightX, rightY, leftTrigger, rightTrigger;
    uint8_t touchCount;
    PadSampleTouch touches[2];
    PadMotionSample motion;
    uint8_t plugStatus;
};

// One input report as parsed, before it becomes a sample.
struct PadReport
{
    uint32_t buttons;
    uint8_t leftX, leftY, rightX, rightY, leftTrigger, rightTrigger;
    uint8_t touchStatus[2]; // bit 7 set: not touching; bits 0-6: id
    uint16_t touchX[2], touchY[2];
    uint32_t sensorTime;
    int16_t rawRate[3], rawAccel[3];
    uint8_t plugStatus;
};

// Guarded by the API lock.
struct PadSlot
{
    uint8_t connected;
    uint8_t connectionCount;
    uint16_t vendorId, productId;
    uint8_t rumbleMode;      // 1-3
    uint8_t audioFlags;      // bits 4-5 audio route, bits 2-3 microphone routing
    uint8_t micMute;         // 0 off, 1 on
    uint8_t rumbleStrength;  // 0-8
    uint8_t triggerStrength; // trigger attenuation is 11 minus this
    int32_t handle;          // 0: not open
    int32_t entryId;         // 0: no device entry
    int32_t userIndex;       // 1-4, 0: not open
    int32_t versionNumber;
    uint8_t firmware[kcbFirmware];
    int32_t connectionType;
    int32_t motionFlags; // bit 0 gyro bias tracking, bit 3 motion values reported
    PadMotion motion;
    uint32_t touchDensity; // hundredths of dots per millimetre
    uint16_t touchWidth, touchHeight;
    uint8_t leftDeadZone, rightDeadZone;
    PadSample samples[kcSample];
    int writeIndex;
    int cSamples;
    const PadSample *pNewest;
    uint8_t staging[2][kcbOutput];
    uint8_t *pInFlight;
    uint8_t *pNext;
    uint8_t defaultColour[3];
    uint8_t currentColour[3];
    uint8_t trigger[kcbTriggerEncoded];
};

// Guarded by the device lock.
struct PadDeviceEntry
{
    char *pszPath; // null: free entry
    int32_t id;    // position + 1
    PadHidHandle hFile;
    uint16_t vendorId, productId;
    int32_t versionNumber;
    uint8_t shared; // pad behind an adapter, reached through the adapter's handle
    uint8_t address[6];
    uint8_t hasAlternate;
    uint8_t firmware[kcbFirmware];
    uint32_t cbContainer;
    char16_t *pContainer;
};

struct PadAlternate
{
    uint8_t seen;
    uint8_t address[6];
    char *pszPath;
    uint32_t cbContainer;
    char16_t *pContainer;
};

struct PadPendingAdapter
{
    uint8_t inUse;
    int32_t entryId;
};

using PfnPadWriteDone = void (*)(int32_t result, uint16_t cb, int32_t entryId);

struct PadQueueNode
{
    int32_t entryId;
    uint8_t *pReport;
    uint16_t cb;
    PfnPadWriteDone pfnDone;
    PadQueueNode *pNext;
};

constexpr int kcQueueNode = 32;

struct PadLib
{
    std::atomic<uint8_t> started;
    void *(*pfnAlloc)(uint64_t);
    void (*pfnFree)(void *);
    uint32_t bluetooth;
    uint32_t msTimerPeriod;
    uint8_t openCounter;

    PadSlot slots[kcSlot];
    PadDeviceEntry entries[kcEntry];
    PadAlternate alternates[2][kcAlternate]; // [0] previous pads, [1] current pads
    PadPendingAdapter pendingAdapters[kcAlternate];

    // The mutexes live as long as the program; the flag says whether the library may take
    // them, so a thread that outlives a stop finds them absent rather than destroyed.
    std::mutex apiLock;
    std::mutex deviceLock;
    std::atomic<bool> locksExist;

    std::atomic<bool> threadsStarted, discoveryRun, readerRun, outputRun, initialScan;

    // Threads: discovery and output are joined; readers run detached and are counted.
    std::thread discoveryThread, outputThread;
    std::mutex threadLock;
    std::condition_variable threadDone;
    bool discoveryDone, outputDone;
    int cReaders; // readers alive, tracked or not
    int cTracked; // readers in the thread table (at most kcEntry)

    // Output queue, guarded by queueLock; queueSem counts pending nodes.
    std::mutex queueLock;
    std::condition_variable queueCv;
    int queueSem;
    PadQueueNode nodes[kcQueueNode];
    PadQueueNode *pPending;
    PadQueueNode *pFree;
};

PadLib &Lib();
IPadHid *Hid();

// Memory through the caller's hooks.
void *PadAlloc(size_t cb);
void PadFree(void *pv);
char *PadStrDup(const char *psz);
char16_t *PadContainerDup(const char16_t *p, uint32_t cb);

uint64_t PadNowUs(); // millisecond clock, in microseconds
void PadSleepMs(int ms);

// CRC-32 over the prefix byte and frame bytes 0 .. cb-5, stored in / checked against the
// frame's last four bytes.
uint32_t PadCrc32(uint8_t prefix, const uint8_t *pFrame, size_t cbCovered);
void PadCrcStore(uint8_t prefix, uint8_t *pFrame, size_t cbFrame);
bool FPadCrcCheck(uint8_t prefix, const uint8_t *pFrame, size_t cbFrame);

// Version number of the HID attributes, four BCD digits read as decimal.
int32_t PadDecimalVersion(uint16_t bcd);
bool FIsActivePad(const PadDeviceEntry &e);
bool FSlotIsCurrentPad(const PadSlot &slot);
PadSlot *PadSlotByHandle(int32_t handle);          // API lock held
PadSlot *PadConnectedSlotByEntry(int32_t entryId); // API lock held
PadDeviceEntry *PadEntryById(int32_t id);          // device lock held
uint16_t PadFeatureVersion(const PadSlot &slot);   // current pad firmware block
uint32_t PadBuildNumber(const uint8_t *pFirmware);

// Input reports (padinput.cpp).
bool PadParseHapticor(const uint8_t *pUsbForm, PadReport *pOut);
bool PadParseJolticor(const uint8_t *pReport, PadReport *pOut);
void PadStoreSample(int32_t entryId, const PadReport &rep, uint64_t timestamp);
void PadFirmwareBlock(bool fCurrentPad, const uint8_t *pReport, uint8_t *pBlock);
void PadReadCalibration(const uint8_t *pReport, bool fUsbOrdering, PadCalibration *pCal);

// Output (padoutput.cpp).
void PadResetOutputDefaults(PadSlot *pSlot);
void PadDefaultColour(int32_t userIndex, uint8_t *pRgb);
uint8_t PadPlayerPattern(int32_t userIndex);
int32_t PadWriteReport(int32_t entryId, const uint8_t *pReport, uint16_t cb); // bytes or code
int32_t PadWriteFeature(int32_t entryId, const uint8_t *pReport, uint16_t cb);
int32_t PadStage(PadSlot *pSlot, const uint8_t *pChange, const uint8_t *pFlagMask);
int32_t PadQueueReport(PadSlot *pSlot, const uint8_t *pReport, uint16_t cb);
void PadSendFullState(PadSlot *pSlot);
void PadSendBluetoothSetup(PadSlot *pSlot);
void PadSendRelease(PadSlot *pSlot);
int32_t PadOutRumble(PadSlot *pSlot, uint8_t large, uint8_t small);
int32_t PadOutLightColour(PadSlot *pSlot, const uint8_t *pRgb);
int32_t PadOutLightReset(PadSlot *pSlot);
int32_t PadOutMicMute(PadSlot *pSlot, uint8_t on);
int32_t PadOutMicRouting(PadSlot *pSlot, bool fNoMicrophone);
int32_t PadOutAudioRoute(PadSlot *pSlot, int32_t route);
int32_t PadOutVolumes(PadSlot *pSlot, const uint8_t *pLevels);
int32_t PadOutRumbleMode(PadSlot *pSlot, int32_t mode);
int32_t PadOutRumbleStrength(PadSlot *pSlot, uint8_t level);
int32_t PadOutTriggers(PadSlot *pSlot, const uint8_t *pEncoded);
void PadTriggerWireBlock(const PadSlot &slot, const uint8_t *pStored, uint8_t *pWire);
void PadOutputThread();
void PadQueueInit();
void PadQueueWake();
extern const uint8_t g_hapticorHeadphoneLevels[128];
extern const uint8_t g_hapticorSpeakerLevels[128];
extern const uint8_t g_microphoneLevels[128];
extern const uint8_t g_jolticorHeadphoneLevels[128];
extern const uint8_t g_jolticorSpeakerLevels[128];
uint8_t PadScaleMotor(uint8_t v, int percent); // the 75 % and 50 % tables

// Discovery, entries and slots (paddiscovery.cpp).
int32_t PadLibStartThreads();
void PadLibStopThreads();
int32_t PadRegister(int32_t entryId, int32_t connectionType, const PadCalibration *pCal);
void PadUnregister(int32_t entryId);
void PadDestroyEntry(int32_t entryId);
int PadAddEntry(const char *pszPath, PadHidHandle h, const PadHidAttributes &attr, const uint8_t *pAddress,
                bool fAdapter, const char16_t *pContainer, uint32_t cbContainer);
int32_t PadReadAddress(PadHidHandle h, bool fCurrentPad, uint8_t *pAddress);
bool PadStartReader(int32_t entryId, bool fAdapter);
void PadReaderEnded();
void PadDropStaleAlternates();

// Readers (padreader.cpp).
void PadReaderThread(int32_t entryId);
void PadAdapterThread(int32_t entryId);
void PadHandOver(int32_t entryId, int kind);
int32_t PadSendModeReport(PadHidHandle h, uint8_t id, uint16_t cb, bool fBluetooth, uint16_t cbFeature);
void PadStampReports(uint64_t prevUs, uint64_t nowUs, int n, int msInterval, uint64_t *pStamps);

} // namespace padlib
