#pragma once

#include "ne/object/socomponent.h"

#include <cstdint>

// The definition of a path obstacle; shared and counted, used only while counted.
struct SPathObstacleDef
{
    int32_t m_cRef = 0;
};

// The path obstacle of a solid object: the navigation cells it blocks. So far only its
// binding, presence and whether it holds cells.
class CPathObstacle : public CSoComponentOf<SPathObstacleDef>
{
public:
    using CSoComponentOf::CSoComponentOf;

    void Present() override
    {
        CSoComponent::Present();
        RefreshCells();
    }
    void Gone() override
    {
        CSoComponent::Gone();
        ReleaseCells();
    }
    // Cells follow the object's place: taken while present, let go when it moves or leaves.
    void RefreshCells() { m_fHoldsCells = m_fPresent; }
    void ReleaseCells() { m_fHoldsCells = false; }

    bool m_fHoldsCells = false;
};
