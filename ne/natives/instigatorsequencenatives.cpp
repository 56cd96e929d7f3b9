#include "ne/world/instigatorsequence.h"

#include <cstdint>

// The member natives of CInstigatorSequence. Main thread.

// FORCE_INSTIGATE
void InstigatorSequenceForceInstigateNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CInstigatorSequence *>(pbasic)->ForceInstigate();
}
