#pragma once

#include <cstdint>
#include <memory>

// The back-end of pads read through the system's gaming-input runtime classes, reached at run
// time through the runtime's core module. Eight pads, one per position of the system's list of
// raw game controllers. Vibration leaves the game thread through a queue to the "WGI Update"
// worker; wgiLock serialises every runtime call and the queue.
namespace qv::Input {

class QvGamepad;

// Written by the input service on every poll: true while no pad of the maker's library is
// connected, so that this back-end may read the maker's pads.
extern bool g_wgiTakesMakerPads;

// The maker's vendor and product ids that this back-end maps by hand (configuration values of
// this build).
constexpr uint16_t ZqeVendorId = 0x1D7A;
constexpr uint16_t JolticorPidA = 0x0A01;
constexpr uint16_t JolticorPidB = 0x0A02;
constexpr uint16_t HapticorPid = 0x0B01;

bool StartWindowsGamingInput();
void StopWgiUpdateThread();
std::unique_ptr<QvGamepad> NewWgiGamepad();

} // namespace qv::Input
