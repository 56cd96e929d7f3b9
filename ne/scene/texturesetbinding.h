#pragma once

#include "ne/object/socomponent.h"

struct STextureSetDef;

// The material texture sets bound for a solid object; enabled while the object is in the
// world. So far only its binding and whether it is enabled.
class CTextureSetBinding : public CSoComponentOf<STextureSetDef>
{
public:
    using CSoComponentOf::CSoComponentOf;

    void Enable() { Present(); }
    void Disable() { Gone(); }
    // The world state changed; the sets it binds may differ.
    void RefreshWorldState() { ++m_cWorldStateRefresh; }

    int m_cWorldStateRefresh = 0;
};
