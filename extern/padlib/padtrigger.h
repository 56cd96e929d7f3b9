#pragma once

#include <cstdint>

struct PadTriggerCommand;
struct PadTriggerParams;

// Adaptive trigger effects of the current pad: a command in the effect vocabulary (modes 0-6)
// becomes one 11-byte block per trigger as the pad's output report carries it.
namespace padlib {

constexpr int kcbTriggerBlock = 11;
constexpr int kcbTriggerEncoded = 23; // targets, left block, right block

enum PadTriggerMode : int32_t
{
    PADTRIG_Off = 0,
    PADTRIG_Resistance = 1,
    PADTRIG_Section = 2,
    PADTRIG_Vibration = 3,
    PADTRIG_MultiResistance = 4,
    PADTRIG_Ramp = 5,
    PADTRIG_MultiVibration = 6,
    PADTRIG_Invalid = -1,
};

// Wire mode bytes.
constexpr uint8_t kTriggerWireOff = 0x05;
constexpr uint8_t kTriggerWireZones = 0x21;
constexpr uint8_t kTriggerWireRamp = 0x22;
constexpr uint8_t kTriggerWireSection = 0x25;
constexpr uint8_t kTriggerWireVibration = 0x26;

bool PadTriggerValid(const PadTriggerCommand &cmd);
void PadTriggerEncodeBlock(const PadTriggerParams &params, uint8_t *pBlock);
// Both targeted blocks; untargeted blocks stay zero.
void PadTriggerEncode(const PadTriggerCommand &cmd, uint8_t *pEncoded);
// Recognises a block's effect; pParams (optional) gets the parameters that encode to it.
PadTriggerMode PadTriggerDecode(const uint8_t *pBlock, PadTriggerParams *pParams);
// The off block (0x05 and zeros).
void PadTriggerOffBlock(uint8_t *pBlock);

} // namespace padlib
