#pragma once

#include "ne/object/socomponent.h"

#include <cstdint>

struct STraversalDef;

// The traversal record of a solid object: its traversal edges taken from the definition, an
// enable byte and one flag word per traversal entry. So far only its binding and presence.
class CTraversal : public CSoComponentOf<STraversalDef>
{
public:
    using CSoComponentOf::CSoComponentOf;

    uint8_t m_bEnable = 1; // 0: the object's traversal is off
};
