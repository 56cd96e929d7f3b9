#pragma once

// A pack: the engine's unit of loadable content.
class CPack;

// The loaded world pack (kinds 1, 3 and 22), set by the pack state machine
// when such a pack is linked; null while no world pack is loaded. Main thread.
extern CPack *g_ppackWorld;

inline bool FWorldPackLoaded()
{
    return g_ppackWorld != nullptr;
}
