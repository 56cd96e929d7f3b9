#pragma once

#include "ne/object/socomponent.h"

struct SBreakableDef;

// The breakable record of a solid object. So far only its binding.
class CBreakable : public CSoComponentOf<SBreakableDef>
{
public:
    using CSoComponentOf::CSoComponentOf;
};
