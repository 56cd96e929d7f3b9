#pragma once

#include "ne/object/socomponent.h"

struct SSystemicDef;

// The systemic binding of a solid object, taken from its definition's systemic definition.
// So far only its binding and presence.
class CSystemicBinding : public CSoComponentOf<SSystemicDef>
{
public:
    using CSoComponentOf::CSoComponentOf;
};
