#pragma once

#include <cstdint>

// What the input service asks of the Steam service (service slot 17). Without the service
// every answer is that of an uninitialised Steam: not initialised, no Big Picture, no overlay.
namespace qv {

struct SQvSteamApi;

class IQvSteam
{
public:
    virtual ~IQvSteam() = default;
    virtual bool FIsInitialized() = 0;
    virtual bool FIsBigPictureMode() = 0;
    virtual bool FIsOverlayActive() = 0;
    // The Steamworks entry points; null without Steam.
    virtual const SQvSteamApi *PApiTable() = 0;
};

// Through the service table; false without the Steam service.
bool FSteamInitialized();
bool FSteamBigPictureMode();
bool FSteamOverlayActive();
// SteamAPI_IsSteamRunning through the service's table; false without one.
bool FSteamRunning();

} // namespace qv
