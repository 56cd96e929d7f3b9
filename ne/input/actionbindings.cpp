#include "ne/input/actionbindings.h"

#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvservices.h"

void CActionBindings::Load()
{
    if (qv::IQvActions *pactions = qv::GetActions())
        pactions->LoadBindings(qv::kActionLayoutVersion);
}

void CActionBindings::Update()
{
    // Rebinding reports arrive through the listeners; nothing is polled.
}

void CActionBindings::InstallSteamRebindCallback()
{
    // The rebinding glue listens for Steam Input's action-set changes once it exists.
}
