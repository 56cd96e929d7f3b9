#pragma once

#include "ne/object/volume.h"

#include <cstdint>

constexpr int32_t kcidEncounter = 178;

// The place and kind of a roster's encounter. The systemic manager writes the proxy's kind into
// an encounter it spawns. Main thread.
class CEncounter : public CVolume
{
public:
    QM_CLASS_IDENTITY(kcidEncounter)

    int32_t m_sysenck = -1; // a "SYSENCK" value, -1 none
};
