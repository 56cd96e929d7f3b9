#pragma once

#include "ne/core/ary.h"

#include <cstdint>

class CBasic;

// The damage side's three per-world lists. Updated after the physics solve; emptied when a
// world unloads. Main thread.
class CDamageSideLists
{
public:
    static constexpr int s_cList = 3;

    CDamageSideLists();
    void Update() { ++m_cUpdate; }
    void Clear();

    CAry<CBasic *> m_aary[s_cList];
    int32_t m_cUpdate = 0; // steps updated
};
