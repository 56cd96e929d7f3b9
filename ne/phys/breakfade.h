#pragma once

#include "ne/world/handleslot.h"
#include "ne/world/worldtimer.h"

#include <cstdint>
#include <vector>

class CBasic;
class CSo;

// Fades objects of a break out over a delay, then removes the object (first negative) or stops
// its pose layers [first, end). Each frame its updater sets the faded objects' pose level from
// the time left. Owned by its timer list; main thread.
class CBreakFade final : public SWorldTimer, public CHandleSlot
{
public:
    // Due delay seconds from now on the game clock. With first negative it fades the solid
    // objects under the object's owner and the object itself, else the object alone; objects
    // without a pose instance or whose pose was added by a break are left out.
    CBreakFade(CSo *pso, int32_t iFirst, int32_t iEnd, float dtDelay);
    ~CBreakFade() override;

    void Fire() override;
    void Run() override;
    CBasic *POwner() override { return m_pso; }

    // The level the faded objects show now: the share of the delay still to run, 0 to 1.
    float FlLevel() const;

    CBasic *m_pso = nullptr; // weak
    std::vector<CBasic *> m_apsoFaded; // weak; sized once
    int32_t m_iFirst = -1;
    int32_t m_iEnd = -1;
    float m_dtDelay = 0;

private:
    void ResetFaded();
};

// Clears a range of the object's particle meshes when its delay ends.
class CParticleMeshFade final : public SWorldTimer
{
public:
    ~CParticleMeshFade() override;
    void Fire() override;

    CBasic *m_pso = nullptr; // weak
    int32_t m_iFirst = 0;
    int32_t m_iEnd = 0;
};
