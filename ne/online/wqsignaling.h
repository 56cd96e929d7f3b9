#pragma once

#include <cstdint>

// Peer signaling for co-op sessions. Main thread.

// Start-up phase 2, with the first local user id: the Steam networking transport starts
// listening for that user.
void StartSignaling(int32_t idUser);
// At shutdown: stops listening.
void StopSignaling();
