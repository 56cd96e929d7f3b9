#pragma once

#include "ne/math/bounds.h"
#include "ne/math/quat.h"
#include "ne/math/xform.h"
#include "ne/object/lo.h"
#include "ne/phys/physroot.h"
#include "ne/phys/physset.h"
#include "ne/render/drawhook.h"
#include "ne/world/worldupdater.h"

#include <vector>

class CSpliceList;
class CSpliceStruct;
class CAnimSet;
class CAnimation;
class CSolveContact;
struct SAnimWindow;
class CDamageResult;
class SBreakInstance;
struct SBreakContext;
struct SBreakFrameXform;
struct SBreakTable;
struct SFragmentSpec;
class CGlobSet;
class CParticleEmitterSet;
class CPathObstacle;
class CProxyFile;
class CSolveLink;
class CHashMap;
class CSo;
class CCarrier;
class CJointThunk;
class CWispenParams;
class COutlineParams;
struct SOutlineBlock;
class CSoComponent;
class CSpawnSet;
class CSystemicBinding;
class CTextureSetBinding;
class CTraversal;
class SDayGroupController;
struct CModelSkeleton;
struct SSwapRequest;
struct SGroupElements;
struct SGroupRecord;
struct SGroupWorldState;
struct SFlavorData;
struct SSoData;

// An entry of a flavor's parameter lists: a parameter name (or -1) or a shader group, and a
// kind 0 value.
struct SParamListEntry
{
    uint64_t hash;
    uint8_t abValue[36];
    uint32_t nPad;
};
static_assert(sizeof(SParamListEntry) == 48);

// Attachment flags (low byte).
constexpr uint32_t kfAttachKeepPos = 0x01;
constexpr uint32_t kfAttachKeepRot = 0x02;
constexpr uint32_t kfAttachKeepVel = 0x04;
constexpr uint32_t kfAttachKeepAngVel = 0x08;
constexpr uint32_t kfAttachKeepScale = 0x10;
constexpr uint32_t kfAttachReset = 0x20;
constexpr uint32_t kfAttachResetToDefinition = 0x40;

// A record of a solid object's attachment list: its kind, its box in the object's space and
// its flags.
struct SSoAttachment
{
    uint64_t kind = 0;
    SAabb box = {};
    uint32_t grf = 0; // kfSoAttachment*
};
constexpr uint32_t kfSoAttachmentExcluded = 0x4; // left out of the object's streaming bounds

constexpr int32_t kcidXo = 9;
constexpr int32_t kcidXoLast = 281;
constexpr int32_t kcidXoSolve = 10;
constexpr int32_t kcidXoSolveLast = 219;

// Transform object: a local transform (scale, rotation, position) relative
// to the bone of the parent it hangs from. World values are read from the
// parent's bone palette, so no query walks up the chain.
class CXo : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidXo)

    // The CLo step, then parent bone, scale, rotation and position from the spawn's placement.
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    void Despawn() override;
    void Reparent(CLo *ploParent, uint32_t grf, CLo *ploAfter) override;

    // Hooks the solving layer fills.
    virtual void CacheWorldMatrix() {}
    virtual void MarkSolvedThisFrame() {}
    // The time derivative of the world matrix at a bone (-1 the root).
    virtual void GetVelMatBone(SXform &out, int iBone) const;
    virtual void SetLinearVelocity(const SVec4 &vel) { (void)vel; }
    virtual void SetAngularVelocity(const SVec4 &vel) { (void)vel; }
    virtual void AttachDo(CLo *ploParent, int iBone, uint32_t grf, CLo *ploAfter);
    // When the object is in the world, caches its world matrix.
    virtual void OnTransformChanged();

    // Reading.
    void GetMatLocal(SXform &out) const;
    SXform &GetMatWorld(SXform &out) const;
    // The root matrix for solving objects, else the world matrix.
    SXform &GetMatWorldCached(SXform &out) const;
    SVec4 GetPosWorld() const;
    SVec4 GetVelCenterWorld() const;
    SVec4 GetAngVelWorld() const;
    // The world matrix of a bone (-1 the root) with its scale removed: the palette entry of
    // solving objects, else the world matrix.
    SXform &GetBoneMatWorld(SXform &out, int iBone) const;
    void GetMatWorldPredicted(SXform &out, float dt) const;
    // The frame the local transform is relative to: the parent's palette
    // entry at the attach bone when parented and following, else identity.
    const SXform &ParentFrame() const;
    // A point of the object's space in world space.
    SVec4 TransformPosToWorld(const SVec4 &pos) const;

    // Between spaces; a null object stands for world space.
    static SVec4 TransformPosBetween(const CXo *pxoFrom, const CXo *pxoTo, const SVec4 &pos);
    static SVec4 TransformDirBetween(const CXo *pxoFrom, const CXo *pxoTo, const SVec4 &dir);
    static void ComposeMatrices(SXform &out, const SXform *pmatA, const SXform *pmatB, const SXform &mat);

    // Writing local values.
    void SetPosLocal(const SVec4 &pos);
    void SetPosRotLocal(const SVec4 &pos, const SQuat &rot);
    // Refused (false) unless x, y and z are all positive and finite.
    bool SetScale(const SVec4 &scale);
    void SetFollowParent(bool fFollow) { m_fFollowParent = fFollow; }

    // "EULER_LOCAL" (radians, order 0) and "EULER_DEGREES_LOCAL".
    SVec4 GetEulerLocal() const;
    SVec4 GetEulerDegreesLocal() const;
    void SetLocalTransformFromFrame(const SVec4 &euler);
    void SetLocalEulerDegrees(const SVec4 &euler);
    // Local rotation from the matrix's rotation rows.
    void SetFromMatrixRecord(const SXform &mat);

    // Writing world values (converted into the parent frame).
    void SetPosWorld(const SVec4 &pos);
    void SetRotWorld(const SXform &mat);
    // As SetRotWorld, and the local scale becomes the scale of the matrix in the parent frame.
    void SetLocalFromWorldMatrix(const SXform &mat);
    void SetWorldMatrix(const SXform &mat);
    void SetRotationWorld(const SQuat &rot);
    // "EULER" (radians, order 0) and "EULER_DEGREES": the world rotation.
    void SetTransformFromFrame(const SVec4 &euler);
    void SetWorldEulerDegrees(const SVec4 &euler);
    // "HEADING": turned by the angle about z, level.
    void SetYaw(float yaw);
    // Combined setters; each marks an added object solved this frame.
    void SetWorldTransform(const SVec4 &pos, const SXform &mat);
    void SetWorldRotation(const SVec4 &pos, const SQuat &rot);
    void SetWorldTransformFromQuat(const SVec4 &pos, const SVec4 &euler);
    void SetWorldTransformAndNotify(const SXform &mat);
    // At pos, looking along forward with +z up.
    void SetWorldFromRecord(const SVec4 &pos, const SVec4 &forward);
    void SnapToObject(const CXo *pxoOther);
    // The other's world position and rotation at bone iBone (-1 as SnapToObject), and its
    // bone's scale relative to this object's parent frame.
    void AttachKeepWorld(const CXo *pxoOther, int iBone);

    // Where the object will be at a game time (ticks), from its velocities; each output may be null.
    void PredictTransformRaw(int32_t tick, SVec4 *ppos, SQuat *prot, SVec4 *pvel, SVec4 *pangvel) const;
    // The same as yaw (the third Euler angle, order 0) and yaw rate (z of the angular velocity).
    void PredictTransform(int32_t tick, SVec4 *ppos, float *pyaw, SVec4 *pvel, float *pyawRate) const;
    // The prediction as a new script struct (count 0) of six fields: position, the Euler angles
    // (order 0) of the rotation, velocity, angular velocity, yaw and yaw rate; null when no
    // struct can be had.
    CSpliceStruct *PPredictedTransformStruct(int32_t tick) const;
    // The angular velocity of a bone (-1 the root).
    SVec4 GetBoneAngVelWorld(int iBone) const;
    // The object's centre in world space: a solving object's local centre offset mapped to world.
    SVec4 GetPosCenterLocalWorld() const;
    static SVec4 TransformPosBetweenRaw(const SXform *pmatA, const SXform *pmatB, const SVec4 &pos);
    static void TransformMatrixBetween(SXform &out, const CXo *pxoFrom, const CXo *pxoTo, const SXform &mat);
    // The velocity of a point (w taken as 1) on the joint's bone: the point by the bone's velocity
    // matrix of the joint's object; zero without an object.
    static void TransformPosByBone(const CJointThunk *pjoint, SVec4 *pvecOut, const SVec4 &pos);

    // Attachment.
    void AttachTo(CLo *ploParent, int iBone, uint32_t grf);
    // At the parent's bone of that name; the root for hash -1, no parent or a name the
    // parent's skeleton lacks.
    void AttachToBone(CLo *ploParent, uint64_t hashBone, uint32_t grf);
    // Re-attaches to the current parent at the named bone, resetting the local transform.
    void SetParentBone(uint64_t hashBone);

    int32_t m_iParentBone = -1;
    bool m_fFollowParent = true;
    SVec4 m_scale = {1, 1, 1, 1};
    SQuat m_rot = g_quatIdentity;
    SVec4 m_pos = {0, 0, 0, 0};
    uint8_t m_fWarpBusy = 0; // a warp to this object runs (RequestWarpToObject)

private:
    // World matrix built by walking the chain of local matrices, for
    // objects out of the simulation whose parents' palettes are not current.
    SXform &GetMatWorldByChain(SXform &out) const;
};

// The object as a transform object; null for one outside that tree.
inline CXo *PXo(CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidXo) ? static_cast<CXo *>(plo) : nullptr;
}

class CXoSolve;
class CXoSolveSnapshotComp;

// The world-update registration of a solving object.
class SXoSolver final : public SWorldUpdater
{
public:
    int Update() override;
    CBasic *Owner() override;
    CXoSolve *POwner() const { return m_pxoOwner; }
    void SetSolveClock(uint8_t mode);

    CXoSolve *m_pxoOwner = nullptr;
};

// Solving transform object: moves on its own and others hang from it. Keeps
// its world matrix cached once per frame in a bone palette (entry 0 the root).
class CXoSolve : public CXo
{
public:
    CXoSolve()
    {
        m_solver.m_pxoOwner = this;
        m_pxformPalette = &m_xformRoot;
    }
    ~CXoSolve() override;
    QM_CLASS_IDENTITY(kcidXoSolve)

    void InitFromDefinition(const SSpawnArgs *pargs) override;
    void OnAdd() override;
    void OnRemove() override;
    // A replicated object owned here lets its transform component check what to send.
    void OnReparented(CLo *ploParentOld) override;
    void GetSnapshotCompMask(uint64_t *pgrfComp) override;
    void CacheWorldMatrix() override;
    void MarkSolvedThisFrame() override;
    void GetVelMatBone(SXform &out, int iBone) const override;
    // The transform component when the object is replicated and owned here, else null.
    CXoSolveSnapshotComp *PTransformCompOwned() const;
    void SetLinearVelocity(const SVec4 &vel) override;
    void SetAngularVelocity(const SVec4 &vel) override;
    void AttachDo(CLo *ploParent, int iBone, uint32_t grf, CLo *ploAfter) override;
    // This object's own velocity matrix in world terms.
    void GetOwnVelMat(SXform &out) const;
    // Prepares the current step's targets; this class coasts.
    virtual void MoveUpdate();

    bool FSolvedThisFrame() const;
    // The palette entry of bone iBone (-1 the root); a bone beyond the
    // palette gives the root, never a read past it.
    const SXform &PaletteEntry(int iBone) const;

    // Motion targets; dt is the step of the solver's clock.
    float DtStep() const;
    void IntegrateLinear(const SVec4 &accel);
    void IntegrateAngular(const SVec4 &accel);
    void IntegrateMotion(const SVec4 &accelLinear, const SVec4 &accelAngular);
    void SetVelocityMidpoint(const SVec4 &vel);
    // The angular twin of SetVelocityMidpoint: ends the step turning at angvel.
    void SetTargetPosMidpointVelocity(const SVec4 &angvel);
    // To the target in one step; the next velocity is the given one, or the step's mean (null).
    void SetTargetPosTrackVelocity(const SVec4 &pos, const SVec4 *pvelNext);
    void SetRotationTrackAngularVelocity(const SQuat &rot, const SVec4 *pvelNext);
    // The same from the rotation rows of a matrix (their scale removed).
    void SetWorldMatrixTrackAngularVelocity(const SXform &mat, const SVec4 *pangvelNext);
    // One step of the world update: the move update, then the commit when
    // every value is finite; the world matrix is cached either way.
    void SolveTransform();
    // The move update and its commit, without caching.
    void StepMotion();
    // What the solver runs each update: 2 when done, else called again later.
    virtual int Solve();
    // Moves the solver to the update list of the mode (1: the frame clock's layer).
    virtual void SetSolveClock(uint8_t mode);
    // Which solver this one runs after (link target, else a followed parent).
    void RecomputeSolveDependency();
    // Request bit 1: the parent is moving at the attach bone.
    void RefreshFollowRequest();

    SXoSolver m_solver;
    SXform m_xformRoot = g_xformIdentity;
    SXform m_xformPrev = g_xformIdentity;
    int32_t m_frameSolved = -1;
    int32_t m_serialCache = -1;
    SVec4 m_vel = {0, 0, 0, 0};
    SVec4 m_angvel = {0, 0, 0, 0};
    SVec4 m_velNext = {0, 0, 0, 0};
    SVec4 m_angvelNext = {0, 0, 0, 0};
    SVec4 m_posTarget = {0, 0, 0, 0};
    SQuat m_rotTarget = g_quatIdentity;
    SVec4 m_velMean = {0, 0, 0, 0};
    SVec4 m_angvelMean = {0, 0, 0, 0};
    SVec4 m_posCenterLocal = {0, 0, 0, 0};
    CSolveLink *m_plinkFirst = nullptr;
    SXform *m_pxformPalette = nullptr;
    int32_t m_cPalette = 1;
};

// The global solve serial: incremented each time a world matrix is cached.
extern int32_t g_serialSolve;

inline CXoSolve *PXoSolve(CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidXoSolve) ? static_cast<CXoSolve *>(plo) : nullptr;
}
inline const CXoSolve *PXoSolve(const CLo *plo)
{
    return PXoSolve(const_cast<CLo *>(plo));
}

// Orders one solving object's step after another's: the source solves after
// the target. Links sit in the source's list by kind, highest first, and a
// new link goes after those of its own kind.
class CSolveLink final : public CBasic, public IPtrSetWatcher
{
public:
    CSolveLink(int kind, CXoSolve *pxoSource, CLo *ploTarget);
    ~CSolveLink() override;
    void SetTarget(CLo *ploTarget);
    // The target despawned: the source no longer waits for it.
    void OnTargetGone(void *pvTarget) override;

    int32_t m_kind = 0;
    CXoSolve *m_pxoSource = nullptr; // weak
    CLo *m_ploTarget = nullptr;      // weak
    CSolveLink *m_plinkNext = nullptr;
};

constexpr int32_t kcidSo = 11;
constexpr int32_t kcidSoLast = 146;

// Links of the global transform-pass list inside a solid object.
struct SSoLink
{
    CSo *m_psoNext = nullptr;
    CSo *m_psoPrev = nullptr;
};

// One of a solid object's two local bone-matrix buffers.
struct SBoneBuffer
{
    int32_t m_serial = -1; // solve serial it was filled for; -1 never filled
    float m_dt = 0;        // seconds the buffer covers since the other one
    SXform *m_axform = nullptr;
    int32_t m_cBone = 0;
};

// A walk over a skeleton's named bones.
struct SJointCursor
{
    int32_t m_iBone = -1;
    uint64_t m_hash = ~0ull;
    int32_t m_iBoneParent = -1;
    uint64_t m_hashParent = ~0ull; // -1 for a root bone
};

// Bits of m_soFlags.
constexpr uint8_t kfSoCollisionRoot = 0x02;
constexpr uint8_t kfSoPaletteFrozen = 0x08;
constexpr uint8_t kfSoRealTimeAnim = 0x10;
constexpr uint8_t kfSoAddedByBreak = 0x20; // handed to the model instance when the object is added
constexpr uint8_t kfSoIgnoreKillVolumes = 0x80;

// Which of its model instance's submissions a render hook of a solid object asks for.
enum drawhookk : uint8_t
{
    DRAWHOOKK_Model,
    DRAWHOOKK_ModelAlt,
    DRAWHOOKK_Parts,
};

// A render hook of a solid object.
class CSoDrawHook final : public CDrawHook
{
public:
    CSoDrawHook(CSo *pso, drawhookk kind) : m_pso(pso), m_kind(kind) {}
    void Submit(void *pctx) override;
    CSo *POwner() const { return m_pso; }

    CSo *m_pso;
    drawhookk m_kind;
};

// Spawn-info flags of solid objects.
constexpr uint32_t kfSpawnInfoNoPathObstacle = 0x20000;
constexpr uint32_t kfSpawnInfoTraversalOff = 0x40000;

// Solid object: every object that can be seen, animated or collided with, and the only kind
// of object others attach to. Adds to the solving object its model instance, animation set,
// collision shapes and the optional components its definition names; its children; its bones
// (two local bone buffers and a palette of world matrices, entry 0 the root and entry b + 1
// bone b); its render hooks; and its place in the transform-pass list that keeps
// previous-frame transforms. Main thread.
class CSo : public CXoSolve
{
public:
    // "UNSPAWN_ALL" of a proxy site: destroys the objects of its sets until none is left.
    static void ReleaseAllSpawned(CLo *psite);
    // Spawns the object's own definition entry (a proxy site's: the entry its definition
    // names in its pack) with the object as owning site and spawn hook, under the object's
    // owner node and the given parent, at the transform (identity when null). Null for an
    // object whose definition names no entry, and whatever the spawner refuses.
    static CSpawnSet *PSpawnSetFromDefinition(CLo *plo, CLo *ploParent, int32_t value, const SXform *pxf,
                                              const void *pvSpawnerDef);
    // The same under the given owner node, with no parent and value -1.
    static CSpawnSet *PSpawnSetAt(CLo *plo, const SXform *pxf, CProxyFile *pproxyOwner);
    CSo();
    ~CSo() override;
    QM_CLASS_IDENTITY(kcidSo)

    // Its own added state, then its children's: children join after their parent and leave
    // before it.
    void RefreshAdded() override;
    // Builds the bones, animation set, collision, model instance and components.
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    // Frees what InitFromDefinition built, in order; the systemic binding stays until destruction.
    void Despawn() override;
    void OnAdd() override;
    void OnRemove() override;
    // Disposes of an object found outside the world; classes with their own disposal (a
    // killing damage record for characters) override it, the rest are destroyed.
    virtual void KillOutOfWorld(CLo *ploSource, int32_t mode);
    void OnReparented(CLo *ploParentOld) override;
    void GetSnapshotCompMask(uint64_t *pgrfComp) override;
    void OnTransformChanged() override;
    void CacheWorldMatrix() override;
    void MarkSolvedThisFrame() override;
    void SetLinearVelocity(const SVec4 &vel) override;
    void SetAngularVelocity(const SVec4 &vel) override;
    void MoveUpdate() override;
    int Solve() override { return SolveStaged(); }
    bool FInTransformPass() const;
    // The definition as a solid object's, or null.
    const SSoData *PSoData() const;
    // The definition the model comes from: the model override's when one is applied, else
    // the object's own. Skeleton, bone names and group table are read through it.
    const SSoData *PModelData() const;
    // Rebuilds the model state from the request's definition (null: the object's own).
    // Children stay attached at bones of the same names.
    void ApplyModelOverride(SSwapRequest *preq);
    // The model instance made from the model definition, told the skeleton's bone count.
    void CreateModelInstance(uint8_t bSpawn);
    void DeleteModelInstance();
    // The removed-group bits from the model definition's group table.
    void LoadRemovedGroups();
    // The centre of mass in world space: its physics body's centre under the cached world matrix.
    // "ROTATION_LOCKED": the body does not turn under contacts.
    bool FRotationLocked() const { return m_physSet.m_fRotationLocked; }
    void SetRotationLocked(bool fOn) { m_physSet.SetRotationLocked(fOn); }
    SVec4 GetCenterOfMassWorld() const { return TransformPosToWorld(m_physSet.m_posBodyCenter); }
    // "MOTION_USES_CENTER_OF_MASS": the centre of motion at the physics body's centre, or the origin.
    void UseBodyCenterOffset(bool fUse);

    // Whether the object is a character; characters answer true.
    virtual bool FCharacterFlag() const { return false; }
    // A marker event of one of the object's animations, at its time; only characters react.
    virtual void OnAnimEvent(CAnimation *panim, float t, uint64_t hashMarker)
    {
        (void)panim;
        (void)t;
        (void)hashMarker;
    }
    // A physics contact of the object, side 0 or 1 of the pair; only characters react.
    virtual void OnContact(CSolveContact *pcontact, int iSide)
    {
        (void)pcontact;
        (void)iSide;
    }
    // The rotation (three rows of three) as shader parameter kind 0 of every model part that
    // carries it.
    virtual void SetModelShaderParam(const SXform &rot);
    // The motion the animation set gives the object, linear then angular; zero without one.
    virtual void GetAnimMotion(SVec4 *pvel, SVec4 *pangvel) const;
    // Drops the object straight down onto the first surface below it; characters override.
    virtual void SnapToGround();
    // The ground 50 units above to 50 below a bone's palette position (-1 the root). Without a
    // hit: point = the probe's empty result, normal (0, 0, 1), material -1. Only the given
    // outputs are written.
    void ProbeGroundBelowBone(int iBone, SVec4 *ppos, SVec4 *pnormal, int32_t *pmaterial) const;
    // "IS_NEAR_GROUND": a surface between heights lmdz.y and lmdz.x about the object's world
    // position. The object's own shapes never count.
    bool FIsNearGround(const SVec4 &lmdz) const;

    // "APPLY_WISPEN_PARAMS": a record that is free joins the head of the wispen list; one that
    // has an owner or links already is left alone. "RETRACT_WISPEN_PARAMS": only a record of
    // this object leaves. Either moves the object between the render paths.
    void ApplyWispenParams(CWispenParams *pwispen);
    void RetractWispenParams(CWispenParams *pwispen);
    // The applied record of highest priority for the glob key (records of key -1 apply to
    // every glob); the newer wins a tie. Null when none applies.
    CWispenParams *PWispenParamsForKey(uint64_t keyGlob) const;
    // Outline blocks, as wispen records without keys; an applied block is stamped with the
    // game time, a retracted one gets -14400 again. The holder forms are the script's
    // "APPLY_OUTLINE_PARAMS" and "RETRACT_OUTLINE_PARAMS".
    void ApplyOutline(SOutlineBlock *pblock);
    void RetractOutline(SOutlineBlock *pblock);
    void ApplyOutlineParams(COutlineParams *poutline);
    void RetractOutlineParams(COutlineParams *poutline);
    SOutlineBlock *PBestOutline() const;

    // Render registration and streaming.
    void RefreshRenderPath();
    void RefreshDrawHooks();
    void RefreshStreamQueue();
    void RefreshDisplayBits();
    void RefreshDisplayBitsTree();
    void PushStreamHold();
    void PopStreamHold();
    void SetStreamPriority(bool fPriority);
    void SetHighDetail(bool fHighDetail);
    // Called by the streaming manager.
    void SetAlwaysStream(bool fAlways);
    // The levels of the texture and mesh manager that hold the object (a 2-bit count).
    void AddLevelReference();
    void ReleaseLevelReference();
    // 1 <= importance <= 100; other values are ignored.
    void SetTextureScaleImportance(float importance);
    float GetTextureScaleImportance() const { return 1.0f / m_invTextureImportance; }
    void RefreshWorldState() override;
    // The object's own world-state removal, then its definition's world-state groups.
    void RefreshRemovedByWorldState() override;
    // Each world-state group of the model definition, in order: while the world state removes
    // its key, its model elements and linked objects are removed, else added. The removed-group
    // bits stay as they are.
    virtual void ApplyWorldStateGroups();
    // Each entry puts its model group in while its world-state flag is clear and takes it out
    // while it is set; a list that is not empty registers the object with the world-state
    // watcher.
    void ApplyGroupWorldStates(const SGroupWorldState *aentry, int32_t centry);
    // Named groups: their elements, linked objects and removed-group bits.
    void AddGroup(const SGroupRecord &group);
    void RemoveGroup(const SGroupRecord &group);
    // Solver operations: children's follow requests, and a new clock for the subtree.
    void RefreshSolveChildren();
    void SetSolveClock(uint8_t mode) override;
    virtual bool FIsActive() const { return true; }
    virtual void UpdateAfterSolve() {}

    // Breaks (break tables, sequences, graphs and events; the break instance's code).
    // The definition's break table; null when it has none.
    const SBreakTable *PBreakTable() const;
    // Index -1 (any negative) the object itself, else the owner's linked object of that number;
    // null unless it is a solid object.
    CSo *PBreakMember(int32_t iMember);
    // A break runs on behalf of something: the record goes on this object's stack until popped.
    void PushBreakContext(SBreakContext *prec, uint8_t fSilent, CXo *pxoFrame, const SBreakFrameXform *pxfFrame);
    // The first frame on the stack, from the head: its object and its transform (rotation rows
    // scaled, translation from the position); with none, this object and identity.
    void GetBreakFrame(CXo **ppxoFrame, SXform *pxf) const;
    // A part's pivot in world space, through the break frame and then the frame object's world
    // matrix.
    SVec4 BreakPivotWorld(int32_t iPart) const;
    // "IS_BREAK_SILENT": no break instance, or any record on the stack is silent.
    bool FIsBreakSilent() const;
    // "IS_DEMOLISHED": every part not excluded is final or locked, and there is one.
    bool FIsDemolished() const;
    bool FHasBreakPart(uint64_t hashPart) const;
    bool FIsBreakPartBroken(uint64_t hashPart) const;
    bool FIsAnyBreakPartBroken() const;
    // Definition hooks of a breakable: the node links, then the restore of persistent parts the
    // player profile holds as demolished (silently, to their final state).
    void RegisterDefinitionHooks() override;
    void LinkBreakNodeObjects();
    void RestorePersistentBreaks();

    // Transitions. The key filter, when it holds keys, lets a state be left only when the
    // state's key list holds one of them.
    void AdvanceBreakPartTo(int32_t iPart, int32_t iTarget, const uint64_t *ahashKey, int32_t chashKey);
    void AdvanceBreakPart(int32_t iPart, const uint64_t *ahashKey, int32_t chashKey);
    void DemolishBreakPart(int32_t iPart, const uint64_t *ahashKey, int32_t chashKey);
    // The reset name goes to state 0 and the final name to the last; another name to the first
    // state of that name; an unknown name does nothing.
    void BreakPartToNamedState(int32_t iPart, uint64_t hashState);
    void RunBreakCommands(int32_t iPart, int32_t iState);
    // After every change of a part's state: breaks the part's node from its pivot.
    virtual void OnBreakPartChanged(int32_t iPart);
    // Breaks a node of the break graph and the nodes linked to it, each once: every part and
    // member still standing is demolished after a delay that grows with its distance from the
    // origin.
    void BreakNode(int32_t iNode, const SVec4 &posOrigin);
    // Spawns the fragment a fragment record describes for this breakable, detached and free to
    // move, flying off from the origin at the record's speed times the linear scale with a random
    // spin times the angular scale on top of the motion it inherited; null when nothing spawned.
    // A split group's command, run while a state of the part is left: the first time, the
    // pieces spawn (silently: the group's parts are locked instead); then the hit piece splits.
    void RunSplitGraph(int32_t iPart, int32_t iGroup, int32_t iPieceHit);
    // The hit piece breaks with its links; the pieces regroup into clusters of linked pieces,
    // loose clusters move freely with the motion they had and anchored ones stay fixed.
    void SplitBreakGroup(int32_t iGroup, int32_t iPieceHit);
    // Spawns the definition the record names at the transform record composed with the break
    // frame, as a child of the frame object or placed in the world, and fires it when it is a
    // particle system; the spawned object or null.
    CLo *PSpawnBreakExplosion(const void *const *ppdef, const SBreakFrameXform *pxfRecord, uint8_t fChildOfFrame);
    CSo *PSpawnBreakFragment(const SFragmentSpec *pspec, const SVec4 &posOrigin, float flLinearScale,
                             float flAngularScale);

    // Break events, through the damage system. Part name -1 names every part not excluded.
    void TriggerBreakEvent(uint64_t hashPart, const uint64_t *ahashKey, int32_t chashKey, uint8_t fSilent);
    void TriggerBreakEventSecondary(uint64_t hashPart, const uint64_t *ahashKey, int32_t chashKey,
                                    uint8_t fSilent);
    void BreakToNamedState(uint64_t hashPart, uint64_t hashState, uint8_t fSilent);
    // Locks the first part of that name.
    void CancelSequence(uint64_t hashPart);
    void ForgetPersistentBreaks(uint64_t hashPart);
    // Up to five part names (-1 entries dropped) handed to the mission task system.
    void MapSequenceToTask(const uint64_t *ahashPart, int32_t chashPart, uint64_t a, uint64_t b, uint64_t c,
                           uint64_t d);
    // "BREAKABLE_DAMAGE_OWNER".
    void SetBreakableDamageOwner(CLo *ploOwner);
    CLo *PBreakableDamageOwner() const;
    // The controller of the object's physics record: the object whose body governs its shapes,
    // or null without a record.
    CSo *PAttachedController() const;
    // The material id of the object's physics body; 7 without a body.
    int32_t GetBodyMaterial() const;
    // Carrying, through the object's carrier (none: false, 0 or nothing).
    void SetCarrier(CCarrier *pcarrier);
    CCarrier *PCarrier() const;
    // Carry kind 0 or 1, added, and not held by a host whose carrier is busy.
    bool FIsCarryable() const;
    // "TEST_CARRY", "TRY_CARRY", "DROP_CARRY".
    bool FCanCarry(CLo *plo) const;
    bool TryCarry(CLo *plo);
    void DropCarry(CLo *plo);
    // 1 while the object's carrier carries plo, else 0.
    int32_t GetCarryScore(const CLo *plo) const;
    bool FCarriesAnything() const;

    // A damage result applied to the object; characters override.
    virtual void ApplyDamage(CDamageResult *presult) { ApplyDamageFlags(presult); }
    // Removal, velocities and the result's break lists.
    void ApplyDamageFlags(CDamageResult *presult);

    // The pose instance's element ranges (the model's globs) that breaks show and hide, and the
    // fade level of a pose being faded out (1 fully shown).
    void PlayPoseRange(int32_t iFirst, int32_t iEnd);
    void StopPoseRange(int32_t iFirst, int32_t iEnd);
    void StopPoseLayer(int32_t iLayer) { StopPoseRange(iLayer, iLayer + 1); }
    void SetPoseLodFromDistance(float fl);
    // The attachment list holds a record of that kind.
    bool FHasAttachmentKind(uint64_t kind) const;

    // Skeleton and bones; without a skeleton every bone query falls back to the root.
    const CModelSkeleton *PSkeleton() const;
    // Bone buffers filled with the rest pose and a palette of one entry per bone plus the root,
    // from the arena when one is given (then never freed one by one).
    void AllocBoneBuffers(CArena *parena = nullptr);
    void FreeBoneBuffers();
    // Entry b + 1 = the current buffer's bone b under the root matrix, once per solve serial.
    void RebuildPalette();
    // The animation windows open now, appended to the list; nothing without an animation set.
    void SetModelParamBlock(std::vector<SAnimWindow> *pawindow) const;
    // An open window of that kind and id (any id for -1); false without an animation set.
    bool GetModelParam(int32_t wink, uint64_t id) const;
    // The index of the named bone; -1 without a skeleton.
    int GetModelBoneIndex(uint64_t hashBone) const;
    int GetBoneIndex(uint64_t hashBone, int mode) const;
    int GetBoneIndex(uint64_t hashBone) const;
    int GetBoneParent(int iBone) const;
    int GetBoneCount() const;
    int GetReferenceBone() const;
    uint64_t GetJointName(int iBone) const;
    // "FIND_JOINT" (mode 1, a missing name is logged) and "FIND_JOINT_NOWARN" (mode 0): a new
    // handle on the named bone (the caller takes its first reference), null when the name is
    // not a bone of the skeleton.
    CJointThunk *PFindJoint(uint64_t hashName, int mode);
    // "RENDER_JOINT": the name of the model instance's render joint, -1 without one or without
    // a model instance; the setter gives the instance the named bone's index, possibly -1.
    uint64_t GetRenderJoint() const;
    void SetRenderJoint(uint64_t hashName);
    // Bone -1 (or one outside the skeleton): the local matrix; else the bone relative to the object.
    void GetBoneMatLocal(SXform &out, int iBone) const;
    // The world frame a bone hangs from: for -1 the followed parent's entry at the attach bone
    // (identity without one), else the palette entry of the bone's parent.
    void GetParentJointMatWorld(SXform &out, int iBone) const;
    const SBoneBuffer &BoneBufferCurrent() const { return m_aboneBuffer[m_iBoneBuffer]; }
    const SBoneBuffer &BoneBufferPrevious() const { return m_aboneBuffer[m_iBoneBuffer ^ 1]; }
    // The staged solve: 2 once complete, else the animation set's pending answer, and the next
    // call resumes at the same stage.
    int SolveStaged();
    // The time derivative of a bone's world matrix, as it acts on world points; bone -1 the
    // object's own.
    void GetVelMatBone(SXform &out, int iBone) const override;
    // The world matrix predicted dt seconds ahead; a bone's local matrix is extrapolated from
    // the two bone buffers.
    void GetBoneMatWorldPredicted(SXform &out, float dt, int iBone) const;
    // Walks the bones that have a name: from iBone -1 the first; false at the end, or without
    // an animation set or skeleton. FindJoint fills the same cursor for a named bone.
    bool NextJoint(SJointCursor &cursor) const;
    bool FindJoint(uint64_t hashBone, SJointCursor &cursor) const;
    // "MATCH_OBJECT_AND_ALWAYS_UPDATE_TEXTURE_STREAMING": placed at the other's transform; out of
    // the world, its palettes and its solid descendants' follow at once.
    void MatchObject(const CXo *pxoOther);
    // World position = m_posBase + m_posOffset, the base being the root of the attachment chain.
    void RefreshSplitPosition();
    // The change of position that turning by rot about the object's centre makes.
    SVec4 GetOffsetWorld(const SQuat &rot) const;
    // Flavors (applied once; later requests do nothing). A random flavor id of the family among
    // the non-abstract flavor definitions of the object's definition table ("Any" matches every
    // family), -1 when there is none.
    uint64_t PickFlavorOfFamily(uint64_t hashFamily) const;
    // Walks the flavor tree from the requested ids, the constraint ids taking precedence in every
    // slot that offers one, then records and applies the flavors met. A single abstract flavor,
    // or a single id -1, applies nothing.
    void ApplyFlavors(int cid, const uint64_t *aid, const uint64_t *aidConstraint, int cidConstraint);
    // "FLAVOR", "FLAVOR_FAMILY": the last applied flavor's id and family, -1 when none.
    int64_t LastFlavorId() const;
    int64_t LastFlavorFamily() const;
    // "FLAVOR" setter: a single "Random" id stands for a flavor of the family "default".
    void SetFlavor(uint64_t id);
    void SetFlavorFamily(uint64_t hashFamily);
    // "FLAVOR_BY_DIFFICULTY", "FLAVOR_FAMILY_BY_DIFFICULTY": the entry of the current difficulty.
    void ApplyFlavorByDifficulty(const uint64_t aid[4]);
    void ApplyFlavorFamilyByDifficulty(const uint64_t ahashFamily[4]);
    // "FLAVOR_WITH_CONSTRAINED_ANCESTRY": the id ("Random" replaced) with the constraint ids.
    void ApplyFlavorConstrained(uint64_t id, const uint64_t *aidConstraint, int cidConstraint);
    // "HAS_FLAVOR_ANCESTOR": an applied flavor has the id.
    bool FHasFlavorAncestor(uint64_t id) const;
    // "APPLIED_FLAVORS": a new list of the applied flavors' ids; null when none is applied.
    CSpliceList *PAppliedFlavorList() const;

    // Model parameters of the model instance. With part -1 every parameter of the kind that is not
    // overridden takes the value; otherwise the part's parameter of the kind takes it and becomes
    // overridden. True when anything was set.
    bool SetModelParam(int iPart, int32_t kind, const void *pvValue);
    // Kind 0 values by parameter name (-1: every parameter not overridden).
    void ApplyShaderParams(const SParamListEntry *aentry, int centry);
    // Each value goes to the material block of every part whose shader group matches and whose
    // mesh carries material parameters.
    void ApplyMaterialParams(const SParamListEntry *aentry, int centry);

    // Sound-event parameters: the object's own map from a key to a sound event or other value.
    // Setting a key again keeps one entry with the last value.
    void SetSoundParam(uint64_t key, uint64_t value);
    // -1 while the key has no value.
    uint64_t GetSoundParam(uint64_t key) const;

    // Sound parameters and switches on an object's emitter at a bone: the bone of that name for
    // solid objects, the object's own transform for others and for the nil hash (-1). Unknown
    // parameter, group or state names change nothing.
    static void SetBoneSoundParam(CLo *plo, uint64_t hashParam, float value, uint64_t hashBone);
    static void ResetBoneSoundParam(CLo *plo, uint64_t hashParam, uint64_t hashBone);
    static void SetBoneSoundSwitch(CLo *plo, uint64_t hashGroup, uint64_t hashState, uint64_t hashBone);
    static void SetBoneSoundSwitchFromEnum(CLo *plo, uint64_t hashEnumType, int32_t value, uint64_t hashBone);

    // Transform flag bits, kept by the object so that one without a model instance still
    // leaves the transform pass: moved this frame, and its second copy.
    static constexpr uint8_t kfXformMoved = 0x08;
    static constexpr uint8_t kfXformMovedPrev = 0x10;

    CSoDrawHook m_hookModel{this, DRAWHOOKK_Model};
    CSoDrawHook m_hookModelAlt{this, DRAWHOOKK_ModelAlt};
    CSoDrawHook m_hookParts{this, DRAWHOOKK_Parts};
    SLoList m_lolistChild;
    // The applied effect records, newest first.
    template <class T> struct SAppliedList
    {
        T *m_pFirst = nullptr;
        T *m_pLast = nullptr;
    };
    SAppliedList<CWispenParams> m_wispenList;
    SAppliedList<SOutlineBlock> m_outlineList;
    uint8_t m_soFlags = 0;
    int8_t m_iBoneBuffer = 0;
    uint8_t m_solveStage = 255;
    int32_t m_paletteSerial = -1;
    CGlobSet *m_pModelInstance = nullptr;
    CTextureSetBinding *m_pTextureSets = nullptr;
    CAnimSet *m_pAnimSet = nullptr;
    CPhysSet m_physSet;
    SPhysRoot m_physRoot{this}; // the root of the sets of this object and those attached below it
    CTraversal *m_pTraversal = nullptr;
    CSystemicBinding *m_pSystemic = nullptr;
    SDayGroupController *m_pGroupMember = nullptr;
    CPathObstacle *m_pPathObstacle = nullptr;
    CParticleEmitterSet *m_pParticles = nullptr;
    SBreakInstance *m_pBreakInstance = nullptr; // null without a (valid) break table
    float m_invTextureImportance = 1.0f;
    std::vector<SSoAttachment> m_aryattachment;
    int32_t m_carryKind = -1;
    CBasic *m_carrier = nullptr; // weak
    CHashMap *m_pSoundParams = nullptr; // made on the first write
    SSwapRequest *m_pModelOverride = nullptr; // weak
    uint64_t *m_agrfRemovedGroups = nullptr;  // one bit per group while it is removed
    int32_t m_cRemovedGroupBits = 0;
    SBoneBuffer m_aboneBuffer[2];
    SSoLink m_transformLink;
    SVec4 m_posOffset = {0, 0, 0, 0};
    SVec4 m_posOffsetPrev = {0, 0, 0, 0};
    SVec4 m_posBase = {0, 0, 0, 0};
    SVec4 m_posBasePrev = {0, 0, 0, 0};
    uint8_t m_bXformFlags = 0;
    // Made in the spawn arena: destroyed in place, never freed. The bones' flag is apart because a
    // model override allocates them again from the default heap.
    bool m_fBonesInArena = false;
    bool m_fPartsInArena = false; // animation set and components
    // Applied flavors, oldest first; made on first use.
    std::vector<const SFlavorData *> *m_pFlavors = nullptr;

private:
    void SetGroupElementsIn(const SGroupElements &elems, bool fAdd);
    void SetGroupIn(const SGroupRecord &group, bool fAdd);
};

// Solid objects whose transform changed recently; the once-a-frame pass
// catches their previous transforms up and drops those that stopped.
struct SSoList
{
    CSo *m_psoFirst = nullptr;
    CSo *m_psoLast = nullptr;
};
extern SSoList g_transformPassList;

// True when plo is a solid object (or derives from one).
inline bool FIsSo(const CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidSo);
}

// The object and its solid descendants, parents before children.
template <class Fn> void WalkSoTree(CSo *psoRoot, Fn fn)
{
    std::vector<CSo *> apso;
    apso.reserve(8);
    apso.push_back(psoRoot);
    while (!apso.empty()) {
        CSo *pso = apso.back();
        apso.pop_back();
        fn(pso);
        for (CLo *plo = pso->m_lolistChild.m_ploFirst; plo; plo = plo->m_linkSibling.m_ploNext) {
            if (FIsSo(plo))
                apso.push_back(static_cast<CSo *>(plo));
        }
    }
}
