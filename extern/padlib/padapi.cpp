#include "extern/padlib/padids.h"
#include "extern/padlib/padlib_impl.h"

#include <cstring>

// The entry points. Each per-handle entry point checks that the library runs and its
// arguments, then works on the handle's slot under the API lock.
using namespace padlib;

namespace {

constexpr uint8_t kMinPreviousColour = 13; // a previous pad refuses colours darker than this
constexpr float kTouchDensityScale = 100.0f;
constexpr uint8_t kVolumeKeep = 255;
constexpr uint8_t kMaxVolume = 127;

int32_t MapInternal(int32_t hr)
{
    return hr < 0 ? PAD_ERR_FATAL : PAD_OK;
}

// Runs work(slot) under the API lock for the slot holding the handle. The started check and
// the argument check come first, as every per-handle entry point has them.
template <class F> int32_t WithSlot(int32_t handle, bool fArgsOk, F &&work)
{
    PadLib &lib = Lib();
    if (!lib.started)
        return PAD_ERR_NOT_STARTED;
    if (!fArgsOk)
        return PAD_ERR_INVALID_ARGUMENT;
    if (!lib.locksExist)
        return PAD_ERR_FATAL;
    std::lock_guard<std::mutex> lock(lib.apiLock);
    PadSlot *pSlot = PadSlotByHandle(handle);
    if (!pSlot)
        return PAD_ERR_INVALID_HANDLE;
    return work(*pSlot);
}

// As WithSlot, for work on the device entry of the slot's connected pad (the device lock
// taken inside the API lock); no pad or no entry answers PAD_ERR_NOT_CONNECTED.
template <class F> int32_t WithSlotEntry(int32_t handle, bool fArgsOk, F &&work)
{
    return WithSlot(handle, fArgsOk, [&](PadSlot &s) {
        if (!s.connected)
            return PAD_ERR_NOT_CONNECTED;
        std::lock_guard<std::mutex> lock(Lib().deviceLock);
        const PadDeviceEntry *pEntry = PadEntryById(s.entryId);
        return pEntry ? work(s, *pEntry) : PAD_ERR_NOT_CONNECTED;
    });
}

} // namespace

int32_t PadLibStart(const PadLibStartParams *pParams)
{
    PadLib &lib = Lib();
    if (lib.started)
        return PAD_OK;
    if (!pParams || pParams->bluetooth > 1)
        return PAD_ERR_INVALID_ARGUMENT;
    for (uint8_t b : pParams->reserved)
        if (b)
            return PAD_ERR_INVALID_ARGUMENT;
    lib.pfnAlloc = pParams->pfnAlloc;
    lib.pfnFree = pParams->pfnFree;
    if (!lib.pfnAlloc || !lib.pfnFree)
        lib.pfnAlloc = nullptr, lib.pfnFree = nullptr; // the hooks go as a pair
    lib.bluetooth = pParams->bluetooth;
    lib.msTimerPeriod = 1;
    if (PadLibStartThreads() < 0)
        return PAD_ERR_FATAL;
    lib.started = 1;
    return PAD_OK;
}

void PadLibStop()
{
    PadLib &lib = Lib();
    if (!lib.started)
        return;
    PadLibStopThreads();
    lib.pfnAlloc = nullptr;
    lib.pfnFree = nullptr;
    lib.started = 0;
}

int32_t PadOpen(int32_t userIndex, int32_t zero1, int32_t zero2, int32_t)
{
    PadLib &lib = Lib();
    if (!lib.started)
        return PAD_ERR_NOT_STARTED;
    if (userIndex < 1 || userIndex > kcSlot || zero1 != 0 || zero2 != 0)
        return PAD_ERR_INVALID_ARGUMENT;
    if (!lib.locksExist)
        return PAD_ERR_FATAL;
    std::lock_guard<std::mutex> lock(lib.apiLock);
    PadSlot *pChosen = nullptr;
    for (PadSlot &s : lib.slots) {
        if (s.userIndex == userIndex)
            return PAD_ERR_USER_IN_USE;
    }
    for (PadSlot &s : lib.slots)
        if (s.entryId && !s.handle) {
            pChosen = &s;
            break;
        }
    if (!pChosen)
        for (PadSlot &s : lib.slots)
            if (!s.handle) {
                pChosen = &s;
                break;
            }
    if (!pChosen)
        return PAD_ERR_FATAL;
    lib.openCounter = uint8_t(lib.openCounter + 1);
    if (lib.openCounter == 0)
        lib.openCounter = 1;
    PadSlot &s = *pChosen;
    s.handle = (int32_t(lib.openCounter) << 8) + userIndex;
    s.userIndex = userIndex;
    PadResetOutputDefaults(&s);
    PadSendFullState(&s);
    return s.handle;
}

int32_t PadGetDeviceInfo(int32_t handle, PadDeviceInfo *pInfo)
{
    return WithSlot(handle, pInfo != nullptr, [&](PadSlot &s) {
        std::memset(pInfo, 0, sizeof(*pInfo));
        pInfo->connectionCount = s.connectionCount;
        if (!s.connected || !s.pNewest)
            return PAD_OK;
        pInfo->touchDensity = float(s.touchDensity) / kTouchDensityScale;
        pInfo->touchWidth = s.touchWidth;
        pInfo->touchHeight = s.touchHeight;
        pInfo->leftDeadZone = s.leftDeadZone;
        pInfo->rightDeadZone = s.rightDeadZone;
        pInfo->connected = 1;
        return PAD_OK;
    });
}

int32_t PadGetKind(int32_t handle, int32_t *pKind)
{
    return WithSlot(handle, pKind != nullptr, [&](PadSlot &s) {
        *pKind = !s.connected ? 0 : FSlotIsCurrentPad(s) ? 2 : 1;
        return PAD_OK;
    });
}

int32_t PadGetContainerId(int32_t handle, PadContainerId *pId)
{
    if (pId)
        std::memset(pId, 0, sizeof(*pId));
    return WithSlotEntry(handle, pId != nullptr, [&](PadSlot &, const PadDeviceEntry &entry) {
        if (!entry.pContainer || entry.cbContainer == 0)
            return PAD_ERR_FATAL;
        const uint32_t cb = entry.cbContainer < sizeof(pId->text) ? entry.cbContainer : sizeof(pId->text);
        std::memcpy(pId->text, entry.pContainer, cb);
        pId->text[sizeof(pId->text) / 2 - 1] = 0;
        pId->size = cb;
        return PAD_OK;
    });
}

int32_t PadGetState(int32_t handle, PadState *pState)
{
    return WithSlot(handle, pState != nullptr, [&](PadSlot &s) {
        std::memset(pState, 0, sizeof(*pState));
        pState->leftX = pState->leftY = pState->rightX = pState->rightY = 128;
        pState->orientation[3] = 1.0f;
        pState->acceleration[1] = 1.0f;
        const PadSample *p = s.connected ? s.pNewest : nullptr;
        if (!p)
            return PAD_OK;
        pState->buttons = p->buttons & ~(PAD_BTN_SHARE | PAD_BTN_HOME | PAD_BTN_MIC_MUTE);
        pState->leftX = p->leftX;
        pState->leftY = p->leftY;
        pState->rightX = p->rightX;
        pState->rightY = p->rightY;
        pState->leftTrigger = p->leftTrigger;
        pState->rightTrigger = p->rightTrigger;
        if (s.motion.fCalibrationValid && (s.motionFlags & 0x08)) {
            std::memcpy(pState->orientation, p->motion.orientation, sizeof(pState->orientation));
            std::memcpy(pState->acceleration, p->motion.acceleration, sizeof(pState->acceleration));
            std::memcpy(pState->angularVelocity, p->motion.angularVelocity, sizeof(pState->angularVelocity));
        }
        pState->connected = 1;
        pState->connectionCount = s.connectionCount;
        pState->timestamp = p->timestamp;
        pState->touchCount = p->touchCount > 2 ? 2 : p->touchCount;
        for (int i = 0; i < pState->touchCount; ++i)
            pState->touches[i] = PadTouch{p->touches[i].x, p->touches[i].y, p->touches[i].id};
        return PAD_OK;
    });
}

int32_t PadGetJackState(int32_t handle, uint8_t *pOut16)
{
    return WithSlot(handle, pOut16 != nullptr, [&](PadSlot &s) {
        std::memset(pOut16, 0, 16);
        if (!s.connected)
            return PAD_ERR_NOT_CONNECTED;
        if (!s.pNewest)
            return PAD_OK;
        const uint8_t plug = s.pNewest->plugStatus;
        const bool fCurrent = FSlotIsCurrentPad(s);
        const bool fPlugged = plug & (fCurrent ? 0x01 : 0x20);
        const bool fMic = plug & (fCurrent ? 0x02 : 0x40);
        const int32_t state = !fPlugged ? 0 : fMic ? 2 : 1;
        std::memcpy(pOut16, &state, sizeof(state));
        return PAD_OK;
    });
}

int32_t PadHasAudio(int32_t handle)
{
    return WithSlotEntry(handle, true, [&](PadSlot &s, const PadDeviceEntry &entry) {
        const uint16_t pid = entry.shared ? JolticorAdapterPid : entry.productId;
        const bool fAudio = pid == JolticorPidB || pid == JolticorAdapterPid || FIsHapticorPid(pid);
        return s.connectionType == kConnUsb && fAudio ? 1 : 0;
    });
}

int32_t PadSetAudioRoute(int32_t handle, int32_t route)
{
    return WithSlot(handle, route >= 0 && route <= 4,
                    [&](PadSlot &s) { return PadOutAudioRoute(&s, route); });
}

int32_t PadSetVolumes(int32_t handle, const uint8_t *pLevels)
{
    auto fLevelOk = [](uint8_t v) { return v <= kMaxVolume || v == kVolumeKeep; };
    const bool fOk = pLevels && fLevelOk(pLevels[0]) && fLevelOk(pLevels[1]) && fLevelOk(pLevels[3]);
    return WithSlot(handle, fOk, [&](PadSlot &s) { return MapInternal(PadOutVolumes(&s, pLevels)); });
}

int32_t PadSetRumbleMode(int32_t handle, int32_t mode)
{
    return WithSlot(handle, mode >= 1 && mode <= 3, [&](PadSlot &s) {
        PadOutRumbleMode(&s, mode);
        return PAD_OK;
    });
}

int32_t PadSetRumbleStrength(int32_t handle, uint8_t level)
{
    // The strength is a slot setting like any other, so it is changed under the API lock too;
    // before the library starts no slot is connected.
    PadLib &lib = Lib();
    if (!lib.locksExist)
        return PAD_ERR_NOT_CONNECTED;
    std::lock_guard<std::mutex> lock(lib.apiLock);
    PadSlot *pSlot = PadSlotByHandle(handle);
    if (!pSlot || !pSlot->connected)
        return PAD_ERR_NOT_CONNECTED;
    if (pSlot->productId == HapticorAltPid)
        return PAD_OK;
    if (level > 8)
        return PAD_ERR_INVALID_ARGUMENT;
    return MapInternal(PadOutRumbleStrength(pSlot, level));
}

int32_t PadSetRumble(int32_t handle, const uint8_t *pMotors)
{
    return WithSlot(handle, pMotors != nullptr,
                    [&](PadSlot &s) { return MapInternal(PadOutRumble(&s, pMotors[0], pMotors[1])); });
}

int32_t PadSetLightColour(int32_t handle, const uint8_t *pRgb)
{
    return WithSlot(handle, pRgb != nullptr, [&](PadSlot &s) {
        const bool fDark =
            pRgb[0] < kMinPreviousColour && pRgb[1] < kMinPreviousColour && pRgb[2] < kMinPreviousColour;
        if (fDark && !(s.connected && FSlotIsCurrentPad(s)))
            return PAD_ERR_COLOUR_TOO_DARK;
        if (PadOutLightColour(&s, pRgb) < 0)
            return PAD_ERR_FATAL;
        std::memcpy(s.defaultColour, pRgb, 3);
        std::memcpy(s.currentColour, pRgb, 3);
        return PAD_OK;
    });
}

int32_t PadResetLightColour(int32_t handle)
{
    return WithSlot(handle, true, [&](PadSlot &s) { return MapInternal(PadOutLightReset(&s)); });
}

int32_t PadSetTriggerEffects(int32_t handle, const PadTriggerCommand *pCommand)
{
    return WithSlot(handle, pCommand && PadTriggerValid(*pCommand), [&](PadSlot &s) {
        uint8_t encoded[kcbTriggerEncoded];
        PadTriggerEncode(*pCommand, encoded);
        return MapInternal(PadOutTriggers(&s, encoded));
    });
}

int32_t PadClose(int32_t handle)
{
    return WithSlot(handle, true, [&](PadSlot &s) {
        PadSendRelease(&s);
        s.handle = 0;
        s.userIndex = 0;
        s.connectionCount = 0;
        return PAD_OK;
    });
}
