#include "ne/input/steaminput.h"

#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvsteaminput.h"

#include <cstring>

namespace {

// A Steam Input pad's controller handle, 0 for any other pad. The platform names the handle
// in the first 8 bytes of the pad's identity.
uint64_t SteamControllerOf(qv::Input::QvGamepad *ppad)
{
    if (!ppad || ppad->kind != qv::Input::kPadSteamInput)
        return 0;
    uint8_t abIdentity[16] = {};
    ppad->GetIdentity(abIdentity);
    uint64_t hController = 0;
    std::memcpy(&hController, abIdentity, sizeof(hController));
    return hController;
}

bool FIsSteamPad(const qv::Input::QvGamepad *ppad)
{
    return ppad && ppad->kind == qv::Input::kPadSteamInput;
}

} // namespace

bool FIsSteamDigitalActionDown(qv::Input::QvGamepad *ppad, const char *pszAction)
{
    return FIsSteamPad(ppad) &&
           qv::Input::SteamActionList::FDigitalActionDown(SteamControllerOf(ppad), pszAction);
}

bool FIsSteamActionBound(qv::Input::QvGamepad *ppad, const char *pszAction)
{
    return FIsSteamPad(ppad) && qv::Input::HasActionOrigin(SteamControllerOf(ppad), pszAction);
}

bool GetSteamActionOrigin(SSteamActionOrigin *porigin, qv::Input::QvGamepad *ppad, const char *pszAction,
                          const char *pszSet)
{
    if (!FIsSteamPad(ppad))
        return false;
    const uint64_t hController = SteamControllerOf(ppad);
    qv::Input::OriginInfo info = {};
    bool fFound;
    if (pszSet && *pszSet) {
        const uint64_t hSet = qv::Input::ActionSetHandle(pszSet);
        fFound = hSet && qv::Input::ActionOriginInfoInSet(&info, hController, pszAction, hSet);
    } else {
        fFound = qv::Input::ActionOriginInfo(&info, hController, pszAction);
    }
    if (!fFound)
        return false;
    porigin->a = info.family;
    porigin->b = info.extra;
    if (info.kind == 1 || info.kind == 2) {
        porigin->code = info.code;
        porigin->kind = info.kind;
    } else if (info.kind == 0) {
        porigin->kind = 0;
    }
    return true;
}

void GetSteamAnalogAction(float av[4], qv::Input::QvGamepad *ppad, const char *pszAction)
{
    av[0] = av[1] = av[2] = av[3] = 0.0f;
    if (!FIsSteamPad(ppad))
        return;
    float x = 0.0f, y = 0.0f;
    if (qv::Input::AnalogActionStateByName(SteamControllerOf(ppad), pszAction, &x, &y)) {
        av[0] = x;
        av[1] = y;
    }
}

int32_t IpdkFromSteamPadType(qv::Input::QvGamepad *ppad)
{
    switch (qv::Input::SteamControllerFamily(SteamControllerOf(ppad))) {
    case 0:
        return 5; // Steam Deck family
    case 1:
        return 3; // Xbox 360
    case 3:
        return 0; // Jolticor
    case 4:
        return 1; // Hapticor
    case 6:
        return 4; // generic gamepad
    default:
        return 2; // Xbox One
    }
}

bool ShowSteamBindingPanel()
{
    qv::IQvSteam *psteam = qv::GetSteam();
    return psteam && psteam->ShowBindingPanelForMainPlayer();
}

void RegisterPadActionSetListener(std::function<void()> pfn)
{
    qv::Input::AddPadListener("Pad", std::move(pfn));
}
