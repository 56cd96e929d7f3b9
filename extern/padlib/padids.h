#pragma once

#include <cstdint>

// The maker's USB vendor id and the product ids of its pads and of the wireless adapter.
constexpr uint16_t ZqeVendorId = 0x2F1E;
constexpr uint16_t HapticorPid = 0x0C10;        // current pad
constexpr uint16_t HapticorAltPid = 0x0C11;     // current pad, variant
constexpr uint16_t JolticorPidA = 0x0A10;       // previous pad
constexpr uint16_t JolticorPidB = 0x0A11;       // previous pad, later revision
constexpr uint16_t JolticorAdapterPid = 0x0A12; // USB wireless adapter for the previous pad

inline bool FIsHapticorPid(uint16_t pid)
{
    return pid == HapticorPid || pid == HapticorAltPid;
}
inline bool FIsJolticorPid(uint16_t pid)
{
    return pid == JolticorPidA || pid == JolticorPidB;
}
