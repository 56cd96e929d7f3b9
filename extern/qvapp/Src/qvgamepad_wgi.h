#pragma once

#include "extern/padlib/padids.h"

#include <cstdint>
#include <memory>

// The back-end of pads read through the system's gaming-input runtime classes, reached at run
// time through the runtime's core module. Eight pads, one per position of the system's list of
// raw game controllers. Vibration leaves the game thread through a queue to the "WGI Update"
// worker; wgiLock serialises every runtime call and the queue.
namespace qv::Input {

class QvGamepad;

// Written by the input service on every poll: true while no pad of the maker's library is
// connected, so that this back-end may read the maker's pads (ids of padids.h).
extern bool g_wgiTakesMakerPads;

bool StartWindowsGamingInput();
void StopWgiUpdateThread();
std::unique_ptr<QvGamepad> NewWgiGamepad();

} // namespace qv::Input
