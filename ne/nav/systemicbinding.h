#pragma once

#include "ne/core/ary.h"
#include "ne/math/vec.h"
#include "ne/object/socomponent.h"

#include <cstdint>

struct SXform;

// A place at a systemic site where a spawned encounter may stand; position first.
struct SSystemicSpawnPoint
{
    float m_x, m_y, m_z; // in the owner's space
    float m_yaw;         // about z, in the owner's space
    int32_t m_sitek;     // bit number of the "FSYSSITEK" kind it serves
    int32_t m_aiReserved[3];
};
static_assert(sizeof(SSystemicSpawnPoint) == 32);

// A point the systemic manager's visit of the site may fill from its resource pools.
struct SSystemicVisitPoint
{
    float m_x, m_y, m_z; // in the owner's space
    float m_yaw;
    int32_t m_sitek; // bit number of "FSYSSITEK"
    float m_phase;   // added to the manager's phase to decide whether the point takes part
    int32_t m_aiReserved[2];
};
static_assert(sizeof(SSystemicVisitPoint) == 32);

// The systemic site data of a solid object's definition.
struct SSystemicDef
{
    int32_t m_grfSite = 0; // every kind its spawn points serve
    int32_t m_cspawnpoint = 0;
    const SSystemicSpawnPoint *m_aspawnpoint = nullptr;
    int32_t m_cvisitpoint = 0;
    const SVec4 *m_pvReserved = nullptr;
    const SSystemicVisitPoint *m_avisitpoint = nullptr;
    SVec4 m_posMin = {}; // local box
    SVec4 m_posMax = {};
};

// The systemic binding of a solid object whose definition has systemic site data: while the
// object is in the world it is in the global list of sites that spot searches and the systemic
// manager's visits read. Owned by its object. Main thread.
class CSystemicBinding : public CSoComponentOf<SSystemicDef>
{
public:
    using CSoComponentOf::CSoComponentOf;
    ~CSystemicBinding() override { Unregister(); }

    void Present() override;
    void Gone() override;
    void Release() override;

    // Joins the global list; the active systemic manager then queues a visit.
    void Register();
    // Leaves the global list; the active manager forgets the owner's visit.
    void Unregister();
    // The local box under the owner's world matrix: centre transformed, half extents through
    // the absolute rotation.
    void GetWorldBox(SVec4 *pposMin, SVec4 *pposMax) const;
    // A spawn point's position in the world.
    SVec4 GetSlotWorldPos(const SSystemicSpawnPoint &spawnpoint) const;
    // The world matrix of the owner.
    void GetOwnerMatrix(SXform &out) const;

    // The first registered binding; walk on with m_pbindingNext.
    static CSystemicBinding *PFirst();

    CAry<int32_t> m_aiSpawnPointUsed{MEMK_Object}; // occupied by live systemic instances
    CSystemicBinding *m_pbindingNext = nullptr;
    CSystemicBinding *m_pbindingPrev = nullptr;
    bool m_fRegistered = false;
};
