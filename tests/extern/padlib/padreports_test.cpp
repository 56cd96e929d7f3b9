#include "virtualpads.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace padlib;
using namespace padtest;

namespace {

TEST(PadReports, DirectionPadValuesMapToDirectionBits)
{
    const uint32_t expected[16] = {0x10, 0x30, 0x20, 0x60, 0x40, 0xC0, 0x80, 0x90, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint8_t v = 0; v < 16; ++v) {
        PadInput in;
        in.dpad = v;
        PadReport rep;
        PadParseHapticor(HapticorUsbReport(in).data(), &rep);
        EXPECT_EQ(rep.buttons, expected[v]) << int(v);
        PadParseJolticor(JolticorReport(in).data(), &rep);
        EXPECT_EQ(rep.buttons, expected[v]) << int(v);
    }
}

TEST(PadReports, ButtonsSticksAndTouchesOfTheCurrentPad)
{
    PadInput in;
    in.face = 0x20 | 0x80;     // cross, triangle
    in.shoulder = 0x01 | 0x20; // L1, options
    in.system = 0x02 | 0x04;   // touch-pad press, microphone mute
    in.leftX = 10;
    in.rightY = 250;
    in.rightTrigger = 77;
    in.touch1 = 0x05;
    in.touchX[1] = 1919;
    in.touchY[1] = 1079;
    in.plug = 0x03;
    PadReport rep;
    PadParseHapticor(HapticorUsbReport(in).data(), &rep);
    EXPECT_EQ(rep.buttons, PAD_BTN_CROSS | PAD_BTN_TRIANGLE | PAD_BTN_L1 | PAD_BTN_OPTIONS |
                               PAD_BTN_TOUCHPAD | PAD_BTN_MIC_MUTE);
    EXPECT_EQ(rep.leftX, 10);
    EXPECT_EQ(rep.rightY, 250);
    EXPECT_EQ(rep.rightTrigger, 77);
    EXPECT_EQ(rep.touchStatus[0], 0x80);
    EXPECT_EQ(rep.touchStatus[1], 0x05);
    EXPECT_EQ(rep.touchX[1], 1919);
    EXPECT_EQ(rep.touchY[1], 1079);
    EXPECT_EQ(rep.plugStatus, 0x03);
}

TEST(PadReports, PreviousPadTouchRowsScaleToTheCurrentRange)
{
    const struct
    {
        uint16_t in, out;
    } cases[] = {{941, 1079}, {0, 0}, {471, 540}};
    for (auto c : cases) {
        PadInput in;
        in.touch0 = 0x01;
        in.touchY[0] = c.in;
        PadReport rep;
        PadParseJolticor(JolticorReport(in).data(), &rep);
        EXPECT_EQ(rep.touchY[0], c.out) << c.in;
    }
}

TEST(PadReports, PreviousPadUsesTheLastTouchPacket)
{
    PadInput in;
    Report r = JolticorReport(in);
    r[33] = 3;
    PutTouch(&r[34 + 18 + 1], 0x07, 300, 200); // packet 2, touch 0
    r[34 + 18 + 5] = 0x80;
    PadReport rep;
    PadParseJolticor(r.data(), &rep);
    EXPECT_EQ(rep.touchStatus[0], 0x07);
    EXPECT_EQ(rep.touchX[0], 300);
}

TEST(PadReports, CrcCoversThePrefixAndTheFrame)
{
    Report frame(78, 0);
    frame[0] = 0x31;
    frame[5] = 0x42;
    PadCrcStore(kCrcInput, frame.data(), frame.size());
    uint8_t prefix = kCrcInput;
    uLong crc = crc32(crc32(0, &prefix, 1), frame.data(), 74);
    EXPECT_EQ(uint32_t(frame[74] | frame[75] << 8 | frame[76] << 16 | uint32_t(frame[77]) << 24),
              uint32_t(crc));
    EXPECT_TRUE(FPadCrcCheck(kCrcInput, frame.data(), frame.size()));
    EXPECT_FALSE(FPadCrcCheck(kCrcOutput, frame.data(), frame.size()));
    frame[5] ^= 1;
    EXPECT_FALSE(FPadCrcCheck(kCrcInput, frame.data(), frame.size()));
}

TEST(PadReports, CalibrationOrderingFollowsTheReportForm)
{
    int16_t v[18];
    CalibrationValues(v);
    v[3] = 1, v[4] = -2, v[5] = 3, v[6] = -4, v[7] = 5, v[8] = -6;
    Report usb(37, 0), bt(41, 0);
    for (int i = 0; i < 18; ++i)
        Put16(&usb[1 + 2 * i], v[i]);
    const int16_t btOrder[18] = {0,   0,   0,    1,     3,    5,     -2,   -4,    -6,
                                 540, 540, 8192, -8192, 8192, -8192, 8192, -8192, 0};
    for (int i = 0; i < 18; ++i)
        Put16(&bt[1 + 2 * i], btOrder[i]);
    PadCalibration a, b;
    PadReadCalibration(usb.data(), true, &a);
    PadReadCalibration(bt.data(), false, &b);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(a.v[i], v[i]) << i;
        EXPECT_EQ(b.v[i], v[i]) << i;
    }
}

TEST(PadReports, BatchStampsAreSpreadEvenly)
{
    uint64_t stamps[8];
    // A first batch of 8 USB reports of the current pad: 4 ms apart, ending now.
    PadStampReports(0, 1000000, 8, 4, stamps);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stamps[i], 1000000 - uint64_t(7 - i) * 4000) << i;
    // Later rounds share the time since the previous round.
    PadStampReports(1000000, 1008000, 4, 4, stamps);
    EXPECT_EQ(stamps[0], 1002000u);
    EXPECT_EQ(stamps[3], 1008000u);
}

TEST(PadReports, VersionNumbersReadAsDecimalDigits)
{
    EXPECT_EQ(PadDecimalVersion(0x0100), 100);
    EXPECT_EQ(PadDecimalVersion(0x0022), 22);
    EXPECT_EQ(PadDecimalVersion(0x00AF), 99);
}

TEST(PadLevels, TablesHoldTheirTranscribedValues)
{
    EXPECT_EQ(g_hapticorSpeakerLevels[14], 61);
    EXPECT_EQ(g_hapticorSpeakerLevels[15], 71);
    EXPECT_EQ(g_hapticorSpeakerLevels[127], 100);
    EXPECT_EQ(g_hapticorHeadphoneLevels[3], 0);
    EXPECT_EQ(g_hapticorHeadphoneLevels[4], 32);
    EXPECT_EQ(g_hapticorHeadphoneLevels[127], 99);
    EXPECT_EQ(g_microphoneLevels[1], 24);
    EXPECT_EQ(g_microphoneLevels[127], 64);
    EXPECT_EQ(g_jolticorHeadphoneLevels[127], 73);
    EXPECT_EQ(g_jolticorSpeakerLevels[127], 79);
    // Every table except the speaker's dip at level 14 never falls.
    const uint8_t *tables[] = {g_hapticorHeadphoneLevels, g_microphoneLevels, g_jolticorHeadphoneLevels,
                               g_jolticorSpeakerLevels};
    for (const uint8_t *t : tables)
        for (int i = 1; i < 128; ++i)
            EXPECT_GE(t[i], t[i - 1]) << i;
}

TEST(PadLevels, MotorScalingTables)
{
    EXPECT_EQ(PadScaleMotor(200, 75), 150);
    EXPECT_EQ(PadScaleMotor(200, 50), 100);
    EXPECT_EQ(PadScaleMotor(255, 75), 192);
    EXPECT_EQ(PadScaleMotor(1, 75), 1);
    EXPECT_EQ(PadScaleMotor(1, 50), 1);
    EXPECT_EQ(PadScaleMotor(0, 50), 0);
}

} // namespace
