#include "extern/qvapp/Src/qvsteam.h"

#include "extern/qvapp/Src/qvservices.h"

namespace qv {

bool FSteamInitialized()
{
    IQvSteam *psteam = GetSteam();
    return psteam && psteam->FIsInitialized();
}

bool FSteamBigPictureMode()
{
    IQvSteam *psteam = GetSteam();
    return psteam && psteam->FIsBigPictureMode();
}

bool FSteamOverlayActive()
{
    IQvSteam *psteam = GetSteam();
    return psteam && psteam->FIsOverlayActive();
}

bool FSteamRunning()
{
    IQvSteam *psteam = GetSteam();
    return psteam && psteam->FIsInitialized() && psteam->PApiTable();
}

ISteamInputApi *PSteamInputApi()
{
    IQvSteam *psteam = GetSteam();
    return psteam ? psteam->PInputApi() : nullptr;
}

} // namespace qv
