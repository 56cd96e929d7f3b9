#pragma once

#include "extern/padlib/padids.h"
#include "extern/padlib/padlib.h"
#include "extern/padlib/padlib_impl.h"
#include "extern/standin/hid/hid.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

// Virtual pads of both families on the stand-in HID stack, with the feature reports a reader
// asks for, and builders of their input reports.
namespace padtest {

using hid::Report;

struct PadInput
{
    uint8_t leftX = 128, leftY = 128, rightX = 128, rightY = 128;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    uint8_t dpad = 8; // 0-7 directions, 8 none
    uint8_t face = 0; // bits 4-7 of the face byte: square, cross, circle, triangle
    uint8_t shoulder = 0;
    uint8_t system = 0; // bit 0 home, bit 1 touch-pad press, bit 2 microphone mute
    int16_t rate[3] = {0, 0, 0};
    int16_t accel[3] = {0, 8192, 0};
    uint32_t sensorTime = 0;
    uint8_t touch0 = 0x80, touch1 = 0x80; // status bytes: bit 7 set = not touching
    uint16_t touchX[2] = {0, 0}, touchY[2] = {0, 0};
    uint8_t plug = 0;
};

inline void Put16(uint8_t *p, int v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void PutTouch(uint8_t *p, uint8_t status, uint16_t x, uint16_t y)
{
    p[0] = status;
    p[1] = uint8_t(x);
    p[2] = uint8_t(((x >> 8) & 0x0F) | ((y & 0x0F) << 4));
    p[3] = uint8_t(y >> 4);
}

// Current pad, USB form (64 bytes).
inline Report HapticorUsbReport(const PadInput &in)
{
    Report r(64, 0);
    r[0] = 0x01;
    r[1] = in.leftX;
    r[2] = in.leftY;
    r[3] = in.rightX;
    r[4] = in.rightY;
    r[5] = in.leftTrigger;
    r[6] = in.rightTrigger;
    r[8] = uint8_t((in.dpad & 0x0F) | in.face);
    r[9] = in.shoulder;
    r[10] = in.system;
    for (int i = 0; i < 3; ++i) {
        Put16(&r[16 + 2 * i], in.rate[i]);
        Put16(&r[22 + 2 * i], in.accel[i]);
    }
    for (int i = 0; i < 4; ++i)
        r[28 + i] = uint8_t(in.sensorTime >> (8 * i));
    PutTouch(&r[33], in.touch0, in.touchX[0], in.touchY[0]);
    PutTouch(&r[37], in.touch1, in.touchX[1], in.touchY[1]);
    r[54] = in.plug;
    return r;
}

// Current pad, Bluetooth form (78 bytes with the input CRC).
inline Report HapticorBtReport(const PadInput &in, bool fGoodCrc = true)
{
    const Report usb = HapticorUsbReport(in);
    Report r(78, 0);
    r[0] = 0x31;
    std::memcpy(&r[2], &usb[1], 63);
    padlib::PadCrcStore(padlib::kCrcInput, r.data(), r.size());
    if (!fGoodCrc)
        r[77] ^= 0xFF;
    return r;
}

// Previous pad, USB form (64 bytes).
inline Report JolticorReport(const PadInput &in)
{
    Report r(64, 0);
    r[0] = 0x01;
    r[1] = in.leftX;
    r[2] = in.leftY;
    r[3] = in.rightX;
    r[4] = in.rightY;
    r[5] = uint8_t((in.dpad & 0x0F) | in.face);
    r[6] = in.shoulder;
    r[7] = in.system & 0x03;
    r[8] = in.leftTrigger;
    r[9] = in.rightTrigger;
    Put16(&r[10], int(in.sensorTime & 0xFFFF));
    for (int i = 0; i < 3; ++i) {
        Put16(&r[13 + 2 * i], in.rate[i]);
        Put16(&r[19 + 2 * i], in.accel[i]);
    }
    r[30] = in.plug;
    r[33] = 1;
    PutTouch(&r[35], in.touch0, in.touchX[0], in.touchY[0]);
    PutTouch(&r[39], in.touch1, in.touchX[1], in.touchY[1]);
    return r;
}

// Calibration values in record order: bias 0, references +-8000, speeds 540, accel +-8192.
inline void CalibrationValues(int16_t *v)
{
    const int16_t values[18] = {0,   0,   0,    8000,  -8000, 8000,  -8000, 8000,  -8000,
                                540, 540, 8192, -8192, 8192,  -8192, 8192,  -8192, 0};
    std::memcpy(v, values, sizeof(values));
}

inline Report CalibrationReport(uint8_t id, size_t cb, bool fUsbOrdering, bool fCrc)
{
    int16_t v[18];
    CalibrationValues(v);
    int16_t wire[18];
    std::memcpy(wire, v, sizeof(v));
    if (!fUsbOrdering) {
        const int16_t xp = v[3], xm = v[4], yp = v[5], ym = v[6], zp = v[7], zm = v[8];
        const int16_t order[6] = {xp, yp, zp, xm, ym, zm};
        std::memcpy(wire + 3, order, sizeof(order));
    }
    Report r(cb, 0);
    r[0] = id;
    for (int i = 0; i < 18; ++i)
        Put16(&r[1 + 2 * i], wire[i]);
    if (fCrc)
        padlib::PadCrcStore(padlib::kCrcFeatureRead, r.data(), r.size());
    return r;
}

inline Report AddressReport(uint8_t id, size_t cb, const uint8_t *pAddress)
{
    Report r(cb, 0);
    r[0] = id;
    for (int i = 0; i < 6; ++i)
        r[6 - i] = pAddress[i];
    return r;
}

struct VirtualPad
{
    int id = 0;
    std::string path;
};

inline std::u16string Container(int n)
{
    return u"{00000000-0000-0000-0000-00000000000" + std::u16string(1, char16_t(u'0' + n)) + u"}";
}

// A current pad; fBluetooth picks the report form its capabilities announce.
inline VirtualPad AddHapticor(const std::string &path, bool fBluetooth, uint8_t addressLast,
                              uint16_t featureVersion = 700, uint16_t pid = HapticorPid)
{
    hid::SDeviceDesc d;
    d.path = path;
    d.vendorId = ZqeVendorId;
    d.productId = pid;
    d.versionNumber = 0x0100;
    d.caps = fBluetooth ? PadHidCaps{78, 78, 64} : PadHidCaps{64, 48, 64};
    if (!fBluetooth) {
        d.featureCaps.push_back({0xFF00, 0x2D, 2, 0x85});
        d.featureCaps.push_back({0xFF00, 0x26, 63, 0x20});
    }
    d.featureCaps.push_back({0xFF00, 0x23, 40, 0x05});
    d.containerId = Container(addressLast % 10);
    VirtualPad pad{hid::AddDevice(d), path};
    const uint8_t address[6] = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, addressLast};
    hid::SetFeatureReport(pad.id, AddressReport(0x09, 20, address));
    Report firmware(64, 0);
    firmware[0] = 0x20;
    std::memcpy(&firmware[1], "Hapticor test fw", 16);
    Put16(&firmware[44], featureVersion);
    if (fBluetooth)
        padlib::PadCrcStore(padlib::kCrcFeatureRead, firmware.data(), 64);
    hid::SetFeatureReport(pad.id, firmware);
    hid::SetFeatureReport(pad.id, CalibrationReport(0x05, 41, !fBluetooth, fBluetooth));
    return pad;
}

inline VirtualPad AddJolticor(const std::string &path, uint8_t addressLast, uint16_t firmwareVersion = 0x3200)
{
    hid::SDeviceDesc d;
    d.path = path;
    d.vendorId = ZqeVendorId;
    d.productId = JolticorPidB;
    d.versionNumber = 0x0100;
    d.caps = PadHidCaps{64, 32, 64};
    d.featureCaps.push_back({0xFF80, 0x43, 48, 0xA3});
    d.containerId = Container(addressLast % 10);
    VirtualPad pad{hid::AddDevice(d), path};
    const uint8_t address[6] = {0x10, 0x21, 0x32, 0x43, 0x54, addressLast};
    hid::SetFeatureReport(pad.id, AddressReport(0x12, 16, address));
    Report firmware(49, 0);
    firmware[0] = 0xA3;
    Put16(&firmware[35], firmwareVersion);
    hid::SetFeatureReport(pad.id, firmware);
    hid::SetFeatureReport(pad.id, CalibrationReport(0x02, 37, true, false));
    return pad;
}

// The wireless adapter with a previous pad behind it (reports tell whether one is present).
inline VirtualPad AddAdapter(const std::string &path, uint8_t addressLast, uint16_t padFirmware = 0x3200)
{
    hid::SDeviceDesc d;
    d.path = path;
    d.vendorId = ZqeVendorId;
    d.productId = JolticorAdapterPid;
    d.versionNumber = 0x0100;
    d.caps = PadHidCaps{64, 32, 64};
    d.featureCaps = {{0xFF80, 0x43, 48, 0xA3}, {0xFF00, 0x24, 36, 0x02}, {0xFF80, 0x57, 48, 0xE1},
                     {0xFF02, 0x21, 15, 0x12}, {0xFF80, 0x57, 4, 0xE3},  {0xFF80, 0x57, 16, 0xE4}};
    d.containerId = Container(9);
    VirtualPad pad{hid::AddDevice(d), path};
    Report info(49, 0);
    info[0] = 0xE1;
    hid::SetFeatureReport(pad.id, info);
    Report ids(5, 0);
    ids[0] = 0xE3;
    Put16(&ids[1], ZqeVendorId);
    Put16(&ids[3], JolticorPidA);
    hid::SetFeatureReport(pad.id, ids);
    const uint8_t address[6] = {0x10, 0x21, 0x32, 0x43, 0x54, addressLast};
    hid::SetFeatureReport(pad.id, AddressReport(0x12, 16, address));
    Report firmware(49, 0);
    firmware[0] = 0xA3;
    Put16(&firmware[35], padFirmware);
    hid::SetFeatureReport(pad.id, firmware);
    hid::SetFeatureReport(pad.id, CalibrationReport(0x02, 37, false, false));
    return pad;
}

// A report relayed by the adapter; without a pad, bit 2 of byte 31 is set.
inline Report AdapterReport(const PadInput &in, bool fPad)
{
    Report r = JolticorReport(in);
    if (!fPad)
        r[31] |= 0x04;
    return r;
}

// Bounded far above the library's 500 ms discovery passes, so a loaded machine
// meets it; a wait ends as soon as its condition holds.
inline bool WaitFor(const std::function<bool()> &pred, int msTimeout = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(msTimeout);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

inline PadState State(int32_t handle)
{
    PadState s{};
    PadGetState(handle, &s);
    return s;
}

inline bool FConnected(int32_t handle)
{
    return State(handle).connected == 1;
}

inline int32_t StartLibrary(uint32_t bluetooth = 1)
{
    PadHidInstall(hid::Api());
    PadLibStartParams params{};
    params.bluetooth = bluetooth;
    return PadLibStart(&params);
}

} // namespace padtest
