#pragma once

#include "ne/math/vec.h"

#include <cstdint>

class CSo;
struct SAabb;
struct SPhysRoot;
struct SPhysSetData;
struct SPhysShape;
struct SPhysSubtree;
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

// The collision shape set embedded in a solid object, its body: built at spawn from the shape set
// definition of the object's definition, with its shapes, its subtree (bone matrices and own
// tree nodes) and its place under a physics root and in the query world's tree; also the record
// and motion state the object reads. Main thread.
class CPhysSet
{
public:
    CPhysSet() = default;
    ~CPhysSet();
    CPhysSet(const CPhysSet &) = delete;
    CPhysSet &operator=(const CPhysSet &) = delete;

    // One enable layer: an opinion per shape (-1 none, 0 enabled, 1 disabled).
    struct SMod
    {
        int32_t *an;
        int32_t c;
        int32_t cAlloc;
        SMod *pmodNext;
    };

    // The collision level stack's entries: the top entry's level is the set's collision level.
    struct SLevelEntry
    {
        int32_t priority;
        int32_t level;
    };
    static constexpr int s_cLevelEntryMax = 4;

    // Builds the shapes and the subtree from the definition; a definition whose references
    // lie outside its arrays is refused with a log line and leaves the set without shapes.
    void Init(const SPhysSetData *pdef, CSo *pso, const SSpawnArgs *pargs);
    // A heap block for a subtree of m matrices (current and previous) and n nodes.
    static SPhysSubtree *AllocSubtree(uint32_t cMatrix, uint32_t cNode);

    // Levels above 3 are ignored; a change of the top level refreshes the root's placement.
    void SetCollisionLevel(int32_t level);
    // Inserts after the last entry of lower or equal priority; refused on a full stack.
    void PushCollisionLevel(int32_t priority, int32_t level);
    // Removes the lowest entry of that priority (the base entry is never removed).
    void PopCollisionLevel(int32_t priority);
    int32_t GetCollisionLevel() const { return m_alevelentry[m_cLevelEntry - 1].level; }
    // The level branch the query world enters the set under (-1 when none).
    int32_t GetLevel() const;

    // Asks the query world to re-enter the set at its next refit.
    void MarkChanged();
    // Takes the set out of the changed list and out of the tree.
    void Unregister();
    // Follows the owner to the root it now reports to.
    void RefreshRoot();
    // The same for the owner and every solid object attached below it.
    void RefreshRootTree();
    // The owner joins the world: the set enters its root and its enabled shapes become active.
    void Activate();
    // The owner leaves the world: its shapes stop being reported and it leaves its root.
    void Deactivate();

    // Before a solve: the previous matrices take the owner's palette.
    void SavePreviousMatrices();
    // After a solve: the current matrices take the owner's palette; marks the set changed when
    // one of them moved.
    void UpdateCurrentMatrices();
    // Keeps a character's motion sphere 1.0 above its feet; true when it moved a matrix.
    bool LiftMotionShape(SXform *amat, SXform *amatSecond);

    // Enable layers.
    SMod *AddMod();
    void RemoveMod(SMod *pmod);
    void EnableShape(SPhysShape *pshape);
    void DisableShape(SPhysShape *pshape);
    void EnableShapeRange(int iBegin, int iEnd);
    void DisableShapeRange(int iBegin, int iEnd);
    void EnablePart(const void *pvPart);
    void DisablePart(const void *pvPart);
    SPhysShape *PFindShapeOfPart(const void *pvPart) const;
    void ReevaluateShapes();
    void ReevaluateShape(int i);
    bool FAllShapesDisabled() const;
    // Shapes [iBegin, iEnd) join (enable) or leave the body; indices past the set are ignored.
    void SetShapesEnabled(int iBegin, int iEnd, bool fEnable)
    {
        fEnable ? EnableShapeRange(iBegin, iEnd) : DisableShapeRange(iBegin, iEnd);
    }

    void SetRotationLocked(bool fOn) { m_fRotationLocked = fOn; }
    // The low 6 bits of the response mask; bits 0x4 and 0x40 alone.
    void SetResponseBits(uint32_t grf) { m_grfResponse = (m_grfResponse & 0xc0u) | (grf & 0x3fu); }
    void SetResponseBit2(bool fOn) { m_grfResponse = fOn ? m_grfResponse | 0x4u : m_grfResponse & ~0x4u; }
    void SetResponseBit40(bool fOn) { m_grfResponse = fOn ? m_grfResponse | 0x40u : m_grfResponse & ~0x40u; }

    // The object moved: the shapes' transforms follow, then their place in the world.
    void RefreshTransforms();
    void Reregister();
    void Rebind(CPhysRecord *precord) { m_precord = precord; }
    // Leaves the world and lets go of the shapes; the set is empty after.
    void Release();
    int32_t MotionState() const { return m_motionState; }
    bool FOwnsRecord(const CSo *pso) const { return m_precord && m_precord->m_psoOwner == pso; }

    // Union of the world boxes of the enabled shapes; the empty box when none is enabled.
    void GetBounds(SAabb &out) const;
    // Union of the enabled shapes' boxes in f's frame.
    void GetBoxUnderMatrix(const SXform &f, SAabb &out) const;
    // Nearest entry over the active shapes the filter accepts; fraction 2.0 when none. True when
    // the fraction is below 1.5. Outputs may be null.
    bool CastRay(const SVec4 &start, const SVec4 &end, const SPhysShapeFilter *pfilter, SVec4 *ppos,
                 SVec4 *pplane, const SPhysShape **ppshape, int32_t *pindex, float *pu) const;

    // The body material of the set's definition (0..7; 0 without one).
    int32_t IBodyMaterial() const;

    const SPhysSetData *m_pdef = nullptr;
    SPhysSubtree *m_psubtree = nullptr; // owned; null without shapes
    CSo *m_psoOwner = nullptr;
    SPhysShape *m_ashape = nullptr;
    int32_t m_cShape = 0;
    SPhysRoot *m_proot = nullptr; // the root the set reports to
    int32_t m_iPairPass = 0x7fffffff;
    uint32_t m_grfResponse = 1; // ANDed with each shape's response flags by the pair pass
    SLevelEntry m_alevelentry[s_cLevelEntryMax] = {{0, -1}};
    int32_t m_cLevelEntry = 1;
    int32_t m_level = -1;        // the top entry's level, kept with the stack
    int32_t m_stampCurrent = -1; // solve stamps of the current and previous matrices
    int32_t m_stampPrevious = -1;
    int32_t m_iChanged = -1; // in the query world's changed list; -1 when not listed
    SMod *m_pmodFirst = nullptr;
    CPhysSet *m_psetNext = nullptr; // the root's set list
    CPhysSet *m_psetPrev = nullptr;
    SVec4 m_mass = {0, 0, 0, 0}; // the definition's mass vector; x the body's mass
    bool m_fRotationLocked = false;

    CPhysRecord *m_precord = nullptr; // the record that governs the set; null when none
    int32_t m_motionState = kphysstateStatic;
    bool m_fInWorld = false;              // activated and not deactivated since
    SVec4 m_gravity = {0, 0, 0, 0};       // acceleration of a moving set
    SVec4 m_posBodyCenter = {0, 0, 0, 0}; // the body's centre in object space
    int32_t m_cTransformRefresh = 0;
    int32_t m_cReregister = 0;
    // Contacts with the shapes it rejects are not made; a null callback accepts all.
    SPhysShapeFilter m_filterContact = {nullptr, nullptr};

private:
    void OnTopLevelChanged(int32_t levelOld);
    void SetShapeOpinion(int i, int32_t n);
    void ApplyDisabled(int i, bool fDisabled);
    void LoseActive(SPhysShape &shape);
    void FreeMods();
    // Leaves the root and the query world and frees the shapes, subtree and layers.
    void FreeBody();
    bool m_fShapesOwned = false;
};
