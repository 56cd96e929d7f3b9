#pragma once

#include "ne/core/bitset.h"
#include "ne/object/socomponent.h"

#include <cstdint>

// The definition of a path obstacle; shared and counted, used only while counted.
struct SPathObstacleDef
{
    int32_t m_cRef = 0;
};

// The path obstacle of a solid object: the navigation cells it blocks. So far its binding,
// presence, whether it holds cells and which of its cells are blocked.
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
    // Cells of a removed object group stop blocking; every cell starts blocked.
    void SetCellsBlocked(int iBegin, int iEnd, bool fBlocked) { m_cellsFree.AssignRangeGrowing(iBegin, iEnd, !fBlocked); }
    bool FIsCellBlocked(int iCell) const { return !m_cellsFree.FIsSetChecked(iCell); }

    bool m_fHoldsCells = false;
    CBitSet m_cellsFree;
};
