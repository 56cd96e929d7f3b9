#include "ne/converse/bindingset.h"

void CBindingSet::Init()
{
    // Nothing binds to the set until conversation data loads.
}

void CBindingSet::Update()
{
    // No binding exists yet, so there is nothing to refresh.
}
