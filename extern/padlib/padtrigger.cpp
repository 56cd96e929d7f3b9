#include "extern/padlib/padtrigger.h"

#include "extern/padlib/padlib.h"

#include <cstring>

namespace padlib {

namespace {

constexpr int kcZones = 10;
constexpr uint8_t kMaxLevel = 8; // strengths and amplitudes
constexpr uint8_t kLastZone = 9;

// Zone values 1-8 (0 = inactive) into mask and the three-bit packed field.
void PackZones(const uint8_t *pValues, uint8_t wire, uint8_t *pBlock)
{
    uint32_t mask = 0, packed = 0;
    for (int i = 0; i < kcZones; ++i) {
        if (pValues[i] == 0)
            continue;
        mask |= 1u << i;
        packed |= uint32_t(pValues[i] - 1) << (3 * i);
    }
    pBlock[0] = mask ? wire : kTriggerWireOff;
    if (!mask)
        return;
    pBlock[1] = uint8_t(mask);
    pBlock[2] = uint8_t(mask >> 8);
    for (int i = 0; i < 4; ++i)
        pBlock[3 + i] = uint8_t(packed >> (8 * i));
}

void UnpackZones(const uint8_t *pBlock, uint8_t *pValues)
{
    const uint32_t mask = pBlock[1] | (uint32_t(pBlock[2]) << 8);
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i)
        packed |= uint32_t(pBlock[3 + i]) << (8 * i);
    for (int i = 0; i < kcZones; ++i)
        pValues[i] = (mask & (1u << i)) ? uint8_t(((packed >> (3 * i)) & 7) + 1) : 0;
}

// True when every zone from the first active one to the last carries the same value.
bool FSimpleZones(const uint8_t *pValues, int *pStart)
{
    int start = 0;
    while (start < kcZones && pValues[start] == 0)
        ++start;
    if (start == kcZones)
        return false;
    for (int i = start; i < kcZones; ++i)
        if (pValues[i] != pValues[start])
            return false;
    *pStart = start;
    return true;
}

bool FValidParams(const PadTriggerParams &t)
{
    const uint8_t *p = t.p;
    switch (t.mode) {
    case PADTRIG_Off:
        return true;
    case PADTRIG_Resistance:
        return p[0] <= kLastZone && p[1] <= kMaxLevel;
    case PADTRIG_Section:
        return 2 <= p[0] && p[0] < p[1] && p[1] <= 8 && p[2] <= kMaxLevel;
    case PADTRIG_Vibration:
        return p[0] <= kLastZone && p[1] <= kMaxLevel;
    case PADTRIG_MultiResistance:
        for (int i = 0; i < kcZones; ++i)
            if (p[i] > kMaxLevel)
                return false;
        return true;
    case PADTRIG_Ramp:
        return p[0] < p[1] && p[1] <= kLastZone && 1 <= p[2] && p[2] <= kMaxLevel && 1 <= p[3] &&
               p[3] <= kMaxLevel;
    case PADTRIG_MultiVibration:
        for (int i = 1; i <= kcZones; ++i)
            if (p[i] > kMaxLevel)
                return false;
        return true;
    default:
        return false;
    }
}

} // namespace

void PadTriggerOffBlock(uint8_t *pBlock)
{
    std::memset(pBlock, 0, kcbTriggerBlock);
    pBlock[0] = kTriggerWireOff;
}

bool PadTriggerValid(const PadTriggerCommand &cmd)
{
    if (cmd.targets < 1 || cmd.targets > 3)
        return false;
    if ((cmd.targets & PAD_TRIGGER_LEFT) && !FValidParams(cmd.left))
        return false;
    if ((cmd.targets & PAD_TRIGGER_RIGHT) && !FValidParams(cmd.right))
        return false;
    return true;
}

void PadTriggerEncodeBlock(const PadTriggerParams &t, uint8_t *pBlock)
{
    PadTriggerOffBlock(pBlock);
    const uint8_t *p = t.p;
    uint8_t zones[kcZones] = {};
    switch (t.mode) {
    case PADTRIG_Resistance:
        if (p[1] == 0)
            return;
        for (int i = p[0]; i < kcZones; ++i)
            zones[i] = p[1];
        PackZones(zones, kTriggerWireZones, pBlock);
        return;
    case PADTRIG_Section: {
        if (p[2] == 0)
            return;
        const uint32_t mask = (1u << p[0]) | (1u << p[1]);
        pBlock[0] = kTriggerWireSection;
        pBlock[1] = uint8_t(mask);
        pBlock[2] = uint8_t(mask >> 8);
        pBlock[3] = uint8_t(p[2] - 1);
        return;
    }
    case PADTRIG_Vibration:
        if (p[1] == 0 || p[2] == 0)
            return;
        for (int i = p[0]; i < kcZones; ++i)
            zones[i] = p[1];
        PackZones(zones, kTriggerWireVibration, pBlock);
        pBlock[9] = p[2];
        return;
    case PADTRIG_MultiResistance:
        PackZones(p, kTriggerWireZones, pBlock);
        return;
    case PADTRIG_Ramp: {
        const uint32_t mask = (1u << p[0]) | (1u << p[1]);
        pBlock[0] = kTriggerWireRamp;
        pBlock[1] = uint8_t(mask);
        pBlock[2] = uint8_t(mask >> 8);
        pBlock[3] = uint8_t(((p[3] - 1) << 3) | (p[2] - 1));
        return;
    }
    case PADTRIG_MultiVibration:
        if (p[0] == 0)
            return;
        PackZones(p + 1, kTriggerWireVibration, pBlock);
        pBlock[9] = p[0];
        return;
    default:
        return;
    }
}

void PadTriggerEncode(const PadTriggerCommand &cmd, uint8_t *pEncoded)
{
    std::memset(pEncoded, 0, kcbTriggerEncoded);
    pEncoded[0] = cmd.targets;
    if (cmd.targets & PAD_TRIGGER_LEFT)
        PadTriggerEncodeBlock(cmd.left, pEncoded + 1);
    if (cmd.targets & PAD_TRIGGER_RIGHT)
        PadTriggerEncodeBlock(cmd.right, pEncoded + 1 + kcbTriggerBlock);
}

PadTriggerMode PadTriggerDecode(const uint8_t *pBlock, PadTriggerParams *pParams)
{
    PadTriggerParams t = {};
    PadTriggerMode mode = PADTRIG_Off;
    const uint32_t mask = pBlock[1] | (uint32_t(pBlock[2]) << 8);
    switch (pBlock[0]) {
    case kTriggerWireZones:
    case kTriggerWireVibration: {
        const bool fVibration = pBlock[0] == kTriggerWireVibration;
        uint8_t zones[kcZones];
        UnpackZones(pBlock, zones);
        int start = 0;
        if (FSimpleZones(zones, &start)) {
            mode = fVibration ? PADTRIG_Vibration : PADTRIG_Resistance;
            t.p[0] = uint8_t(start);
            t.p[1] = zones[start];
            if (fVibration)
                t.p[2] = pBlock[9];
        } else if (fVibration) {
            mode = PADTRIG_MultiVibration;
            t.p[0] = pBlock[9];
            std::memcpy(t.p + 1, zones, kcZones);
        } else {
            mode = PADTRIG_MultiResistance;
            std::memcpy(t.p, zones, kcZones);
        }
        break;
    }
    case kTriggerWireRamp: {
        int lo = -1, hi = -1;
        for (int i = 0; i < kcZones; ++i)
            if (mask & (1u << i)) {
                if (lo < 0)
                    lo = i;
                hi = i;
            }
        mode = PADTRIG_Ramp;
        t.p[0] = uint8_t(lo < 0 ? 0 : lo);
        t.p[1] = uint8_t(hi < 0 ? 0 : hi);
        t.p[2] = uint8_t((pBlock[3] & 7) + 1);
        t.p[3] = uint8_t(((pBlock[3] >> 3) & 7) + 1);
        break;
    }
    case kTriggerWireSection: {
        int found[2] = {-1, -1}, c = 0;
        for (int i = 2; i <= 8 && c < 2; ++i)
            if (mask & (1u << i))
                found[c++] = i;
        if (c < 2 || found[0] > 7 || found[1] > 8 || found[0] >= found[1])
            return PADTRIG_Invalid;
        mode = PADTRIG_Section;
        t.p[0] = uint8_t(found[0]);
        t.p[1] = uint8_t(found[1]);
        t.p[2] = uint8_t(pBlock[3] + 1);
        break;
    }
    default:
        break;
    }
    t.mode = uint32_t(mode);
    if (pParams)
        *pParams = t;
    return mode;
}

} // namespace padlib
