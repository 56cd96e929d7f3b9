#include "ne/input/actionbindings.h"

void CActionBindings::Load()
{
    // The platform's action service is not built yet: there are no saved bindings to load.
}

void CActionBindings::Update()
{
    // No action is registered until the platform's action service exists.
}
