#include "ne/phys/shockwaveparams.h"

#include "ne/object/lo.h"
#include "ne/script/basic.h"

SShockwaveParams &SShockwaveParams::operator=(const SShockwaveParams &other)
{
    if (this == &other)
        return *this;
    ClearIgnored();
    for (int i = 0; i < other.cIgnore; ++i)
        TakeObjectRef(&apIgnore[i], other.apIgnore[i]);
    cIgnore = other.cIgnore;
    radius = other.radius;
    ahashTag = other.ahashTag;
    fClipToEnvelope = other.fClipToEnvelope;
    fUnspawnSource = other.fUnspawnSource;
    fBlockedByPhys = other.fBlockedByPhys;
    fShowAreaOfEffect = other.fShowAreaOfEffect;
    return *this;
}

void SShockwaveParams::AddIgnored(CLo *plo)
{
    if (!plo || cIgnore >= s_cIgnoreMax)
        return;
    TakeObjectRef(&apIgnore[cIgnore++], plo);
}

bool SShockwaveParams::FIgnores(const CLo *plo) const
{
    for (int i = 0; i < cIgnore; ++i) {
        if (apIgnore[i] && apIgnore[i] == plo)
            return true;
    }
    return false;
}

void SShockwaveParams::ClearIgnored()
{
    for (int i = 0; i < cIgnore; ++i)
        DropObjectRef(&apIgnore[i]);
    cIgnore = 0;
}
