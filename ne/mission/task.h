#pragma once

#include "ne/script/basic.h"

#include <cstdint>

// States of a task of the mission task graph that mean it has ended.
constexpr int32_t ktaskstateDone = 4;
constexpr int32_t ktaskstateFailed = 5;

// A task of the mission task graph: so far the state a script waits on. Main thread.
class CTask : public CBasic
{
public:
    bool FWeakRefs() const override { return true; }

    int32_t m_state = 0;
};
