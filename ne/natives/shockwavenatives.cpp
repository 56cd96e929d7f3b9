// The member natives of shockwave effects.

#include "ne/phys/shockwaveeffect.h"

#include <cstdint>

// trigger (): fires the shockwave now.
void ShockwaveEffectTriggerNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CShockwaveEffect *>(pbasic)->Fire();
}
