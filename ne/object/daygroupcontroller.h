#pragma once

#include "ne/object/socomponent.h"

#include <cstdint>

struct SGroupMemberDef;

// A solid object's membership in the time-of-day object groups. So far only its binding and
// presence.
class SDayGroupController : public CSoComponentOf<SGroupMemberDef>
{
public:
    using CSoComponentOf::CSoComponentOf;

    // The world state changed: the groups the object belongs to are looked at again.
    void RefreshWorldState() { ++m_cWorldStateRefresh; }

    int32_t m_cWorldStateRefresh = 0;
};
