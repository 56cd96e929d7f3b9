#pragma once

#include "ne/object/socomponent.h"

struct SGroupMemberDef;

// A solid object's membership in the time-of-day object groups. So far only its binding and
// presence.
class SDayGroupController : public CSoComponentOf<SGroupMemberDef>
{
public:
    using CSoComponentOf::CSoComponentOf;
};
