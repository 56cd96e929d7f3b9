#include "extern/padlib/padlib_impl.h"

#include <cstring>

namespace padlib {

namespace {

constexpr uint32_t kDpadBits[8] = {0x10, 0x30, 0x20, 0x60, 0x40, 0xC0, 0x80, 0x90};
constexpr uint16_t kJolticorTouchRows = 942; // previous pad's touch y runs 0-941
constexpr uint16_t kTouchHeight = 1080;
constexpr uint8_t kPlugMicrophone = 0x02;
constexpr uint8_t kPlugMicMuted = 0x04;

int16_t I16(const uint8_t *p)
{
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

// Direction pad and face buttons (first byte), shoulders and system buttons (second byte).
uint32_t ButtonBits(uint8_t face, uint8_t shoulder)
{
    uint32_t b = 0;
    const uint8_t dpad = face & 0x0F;
    if (dpad < 8)
        b |= kDpadBits[dpad];
    if (face & 0x10)
        b |= PAD_BTN_SQUARE;
    if (face & 0x20)
        b |= PAD_BTN_CROSS;
    if (face & 0x40)
        b |= PAD_BTN_CIRCLE;
    if (face & 0x80)
        b |= PAD_BTN_TRIANGLE;
    static constexpr uint32_t kShoulder[8] = {PAD_BTN_L1,    PAD_BTN_R1,      PAD_BTN_L2, PAD_BTN_R2,
                                              PAD_BTN_SHARE, PAD_BTN_OPTIONS, PAD_BTN_L3, PAD_BTN_R3};
    for (int i = 0; i < 8; ++i)
        if (shoulder & (1 << i))
            b |= kShoulder[i];
    return b;
}

// A touch: status byte and three position bytes of twelve bits each.
void ReadTouch(const uint8_t *p, uint8_t *pStatus, uint16_t *pX, uint16_t *pY)
{
    *pStatus = p[0];
    *pX = uint16_t(p[1] + (p[2] & 0x0F) * 256);
    *pY = uint16_t((p[2] >> 4) + p[3] * 16);
}

// Where the fields both families share sit in their reports.
struct ReportLayout
{
    int face, shoulder, system; // buttons
    int leftTrigger;            // the right trigger follows
    int rate, accel;            // three signed 16-bit values each
};
constexpr ReportLayout kHapticorLayout{8, 9, 10, 5, 16, 22};
constexpr ReportLayout kJolticorLayout{5, 6, 7, 8, 13, 19};

void ParseCommon(const uint8_t *r, const ReportLayout &l, PadReport *pOut)
{
    PadReport &o = *pOut;
    std::memset(&o, 0, sizeof(o));
    o.buttons = ButtonBits(r[l.face], r[l.shoulder]);
    if (r[l.system] & 0x01)
        o.buttons |= PAD_BTN_HOME;
    if (r[l.system] & 0x02)
        o.buttons |= PAD_BTN_TOUCHPAD;
    o.leftX = r[1];
    o.leftY = r[2];
    o.rightX = r[3];
    o.rightY = r[4];
    o.leftTrigger = r[l.leftTrigger];
    o.rightTrigger = r[l.leftTrigger + 1];
    for (int i = 0; i < 3; ++i) {
        o.rawRate[i] = I16(r + l.rate + 2 * i);
        o.rawAccel[i] = I16(r + l.accel + 2 * i);
    }
}

} // namespace

bool PadParseHapticor(const uint8_t *r, PadReport *pOut)
{
    PadReport &o = *pOut;
    ParseCommon(r, kHapticorLayout, pOut);
    if (r[kHapticorLayout.system] & 0x04)
        o.buttons |= PAD_BTN_MIC_MUTE;
    o.sensorTime = uint32_t(r[28] | (r[29] << 8) | (r[30] << 16)) | (uint32_t(r[31]) << 24);
    ReadTouch(r + 33, &o.touchStatus[0], &o.touchX[0], &o.touchY[0]);
    ReadTouch(r + 37, &o.touchStatus[1], &o.touchX[1], &o.touchY[1]);
    o.plugStatus = r[54];
    return true;
}

bool PadParseJolticor(const uint8_t *r, PadReport *pOut)
{
    PadReport &o = *pOut;
    ParseCommon(r, kJolticorLayout, pOut);
    o.sensorTime = uint32_t(r[10] | (r[11] << 8));
    o.plugStatus = r[30] & 0x7F;
    const int packet = r[33] == 2 ? 1 : r[33] == 3 ? 2 : 0;
    const uint8_t *p = r + 34 + 9 * packet;
    for (int t = 0; t < 2; ++t) {
        ReadTouch(p + 1 + 4 * t, &o.touchStatus[t], &o.touchX[t], &o.touchY[t]);
        uint16_t y = uint16_t(uint32_t(o.touchY[t]) * kTouchHeight / kJolticorTouchRows);
        o.touchY[t] = y == kTouchHeight - 2 ? kTouchHeight - 1 : y;
    }
    return true;
}

void PadStoreSample(int32_t entryId, const PadReport &rep, uint64_t timestamp)
{
    PadLib &lib = Lib();
    if (!lib.locksExist)
        return;
    std::lock_guard<std::mutex> lock(lib.apiLock);
    PadSlot *pSlot = PadConnectedSlotByEntry(entryId);
    if (!pSlot)
        return;
    PadSlot &slot = *pSlot;
    const bool fCurrent = FSlotIsCurrentPad(slot);
    PadSample &s = slot.samples[slot.writeIndex];
    std::memset(&s, 0, sizeof(s));
    s.timestamp = timestamp;
    s.buttons = rep.buttons;
    s.leftX = rep.leftX;
    s.leftY = rep.leftY;
    s.rightX = rep.rightX;
    s.rightY = rep.rightY;
    s.leftTrigger = rep.leftTrigger;
    s.rightTrigger = rep.rightTrigger;
    for (int t = 0; t < 2; ++t) {
        if (rep.touchStatus[t] & 0x80)
            continue;
        PadSampleTouch &touch = s.touches[s.touchCount++];
        touch.id = rep.touchStatus[t] & 0x7F;
        touch.x = rep.touchX[t];
        touch.y = rep.touchY[t];
    }
    s.plugStatus = rep.plugStatus;
    s.motion.sensorTime = rep.sensorTime;
    std::memcpy(s.motion.rawRate, rep.rawRate, sizeof(rep.rawRate));
    std::memcpy(s.motion.rawAccel, rep.rawAccel, sizeof(rep.rawAccel));
    if (slot.motion.fCalibrationValid)
        PadMotionStep(&slot.motion, &s.motion, slot.pNewest ? &slot.pNewest->motion : nullptr, !fCurrent);

    slot.writeIndex = (slot.writeIndex + 1) % kcSample;
    if (slot.cSamples < kcSample)
        ++slot.cSamples;

    const PadSample *pPrev = slot.pNewest;
    if (fCurrent) {
        if (pPrev && (pPrev->buttons & PAD_BTN_MIC_MUTE) && !(s.buttons & PAD_BTN_MIC_MUTE))
            PadOutMicMute(&slot, (s.plugStatus & kPlugMicMuted) ? 0 : 1);
        if (!pPrev || ((pPrev->plugStatus ^ s.plugStatus) & kPlugMicrophone))
            PadOutMicRouting(&slot, !(s.plugStatus & kPlugMicrophone));
    }
    slot.pNewest = &s;
}

void PadFirmwareBlock(bool fCurrentPad, const uint8_t *pReport, uint8_t *pBlock)
{
    std::memset(pBlock, 0, kcbFirmware);
    if (fCurrentPad) {
        std::memcpy(pBlock, pReport + 1, 19);
        std::memcpy(pBlock + 20, pReport + 20, 44);
    } else {
        std::memcpy(pBlock, pReport + 1, 48);
    }
}

void PadReadCalibration(const uint8_t *pReport, bool fUsbOrdering, PadCalibration *pCal)
{
    int16_t raw[kcPadCalibration];
    for (int i = 0; i < kcPadCalibration; ++i)
        raw[i] = I16(pReport + 1 + 2 * i);
    std::memcpy(pCal->v, raw, sizeof(raw));
    if (!fUsbOrdering) {
        // Bytes 7-17 carry the plus references of X, Y, Z, then the minus references.
        const int16_t *ref = raw + 3;
        int16_t *v = pCal->v + 3;
        v[0] = ref[0]; // X plus
        v[1] = ref[3]; // X minus
        v[2] = ref[1]; // Y plus
        v[3] = ref[4]; // Y minus
        v[4] = ref[2]; // Z plus
        v[5] = ref[5]; // Z minus
    }
}

} // namespace padlib
