#pragma once

#include "ne/math/vec.h"

#include <cstdint>

class CSo;
struct SAabb;
struct SPhysSetDef;
struct SPhysShape;
struct SSpawnArgs;
struct SXform;

// Accepts or rejects one shape of a set during a set query; a null callback accepts all.
struct SPhysShapeFilter
{
    bool (*pfn)(void *pvContext, const SPhysShape *pshape);
    void *pvContext;
};

// The physics record that governs a set of shapes: its velocities, written by its owner's solve
// when the owner is that object, and woken when they change.
struct CPhysRecord
{
    void Wake() { ++m_cWake; }

    SVec4 m_vel = {0, 0, 0, 0};
    SVec4 m_angvel = {0, 0, 0, 0};
    CSo *m_psoOwner = nullptr;
    int32_t m_cWake = 0;
};

// Motion states of a set's current entry.
constexpr int32_t kphysstateStatic = 0;
constexpr int32_t kphysstateKinematic = 1; // runs its own motion step
constexpr int32_t kphysstateMoving = 2;    // also takes velocities from damage and gravity

// The collision shape set embedded in a solid object, initialised from its definition's collision
// definition: its shapes with their bounds and ray casts, its binding, its place in the physics
// world and the record and motion state the object reads. Main thread.
class CPhysSet
{
public:
    void Init(const SPhysSetDef *pdef, CSo *pso, const SSpawnArgs *pargs);
    void SetCollisionLevel(int32_t level) { m_level = level; }
    // Lists the set in the world's query world, so probes and ray casts meet its shapes, and takes
    // it out again; adding or removing twice does nothing the second time.
    void AddToWorld();
    void RemoveFromWorld();
    // The object moved: the shapes' transforms follow, then their place in the world.
    void RefreshTransforms() { ++m_cTransformRefresh; }
    void Reregister() { ++m_cReregister; }
    void Rebind(CPhysRecord *precord) { m_precord = precord; }
    // Leaves the world and lets go of the shapes; the set is empty after.
    void Release();
    int32_t MotionState() const { return m_motionState; }
    bool FOwnsRecord(const CSo *pso) const { return m_precord && m_precord->m_psoOwner == pso; }
    // Shapes [iBegin, iEnd) join (enable) or leave the body; indices past the set are ignored.
    void SetShapesEnabled(int iBegin, int iEnd, bool fEnable);

    // Union of the world boxes of the enabled shapes; the empty box when none is enabled.
    void GetBounds(SAabb &out) const;
    // Union of the enabled shapes' boxes in f's frame.
    void GetBoxUnderMatrix(const SXform &f, SAabb &out) const;
    // Nearest entry over the active shapes the filter accepts; fraction 2.0 when none. True when
    // the fraction is below 1.5. Outputs may be null.
    bool CastRay(const SVec4 &start, const SVec4 &end, const SPhysShapeFilter *pfilter, SVec4 *ppos,
                 SVec4 *pplane, const SPhysShape **ppshape, int32_t *pindex, float *pu) const;

    CSo *m_psoOwner = nullptr;
    SPhysShape *m_ashape = nullptr;
    int32_t m_cShape = 0;
    uint32_t m_grfResponse = 1; // ANDed with each shape's response flags by the pair pass
    const SPhysSetDef *m_pdef = nullptr;
    CPhysRecord *m_precord = nullptr; // the record that governs the set; null when none
    int32_t m_motionState = kphysstateStatic;
    int32_t m_level = 0;
    bool m_fInWorld = false;
    SVec4 m_gravity = {0, 0, 0, 0};       // acceleration of a moving set
    SVec4 m_posBodyCenter = {0, 0, 0, 0}; // the body's centre in object space
    int32_t m_cTransformRefresh = 0;
    int32_t m_cReregister = 0;
    // Contacts with the shapes it rejects are not made; a null callback accepts all.
    SPhysShapeFilter m_filterContact = {nullptr, nullptr};

    // The body material of the set's definition (0..7; 0 without one).
    int32_t IBodyMaterial() const;
};
