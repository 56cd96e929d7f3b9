#include "ne/ui/uiroot.h"

void CUiRoot::ResetFrame()
{
    // The UI keeps no per-frame state until the UI manager exists.
}
