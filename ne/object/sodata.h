#pragma once

#include "ne/object/xodata.h"

class CMeshPart;
class CObjectDirectory;
struct CModelSkeleton;
struct SBreakTable;
struct SGlobSetDef;
struct SGroupMemberDef;
struct SParticleSetDef;
struct SPathObstacleDef;
struct SPhysSetData;
struct SShader;
struct SSystemicDef;
struct STextureSetDef;
struct STraversalDef;

constexpr int32_t kcidSoData = 721;
constexpr int32_t kcidSoDataLast = 856;

// A material given to one model part at spawn.
struct SPartMaterial
{
    const SShader *m_pshader = nullptr;
    int32_t m_iPart = -1;
};

// A half-open run [begin, end) of one kind of model element; empty when begin is not below end.
struct SGroupRange
{
    uint16_t m_iBegin = 0;
    uint16_t m_iEnd = 0;
};

struct SGroupRangeList
{
    const SGroupRange *m_arange = nullptr;
    int32_t m_crange = 0;
};

// A named object group of the group table (64 bytes): the model elements, removed-group bits and
// linked objects that are added and removed as a whole.
struct SGroupRecord
{
    SGroupRange m_globs;
    SGroupRange m_shapes;
    SGroupRange m_traversal;
    SGroupRange m_bits; // bits of the object's removed-groups set
    SGroupRange m_obstacle;
    SGroupRange m_particles;
    uint64_t m_grfCloth = 0;
    uint64_t m_agrfCloth2[2] = {0, 0};
    const int32_t *m_aidObject = nullptr; // link ids resolved through the object's owner
    int32_t m_cidObject = 0;
};
static_assert(sizeof(SGroupRecord) == 64);

// A definition's entry that puts one model group in or out of the world by a world-state flag.
struct SGroupWorldState
{
    int32_t m_iGroup = 0;       // index into the group table
    int8_t m_idWorldState = -1; // -1: never removed
};

// The elements of a group as lists of ranges, as named groups and world-state groups give them.
struct SGroupElements
{
    SGroupRangeList m_globs;
    SGroupRangeList m_shapes;
    SGroupRangeList m_traversal;
    SGroupRangeList m_obstacle;
    SGroupRangeList m_particles;
    uint64_t m_grfCloth;
    const uint64_t *m_agrfCloth2; // two masks
    const int32_t *m_aidObject;
    int32_t m_cidObject;
};

// A world-state group of a definition: the model elements and linked objects that are in the
// world while the world-state key lets them be, and removed while it does not.
struct SWorldStateGroup
{
    int32_t m_key = -1; // a world-state tag; -1 never removes
    SGroupRangeList m_globs;
    SGroupRangeList m_shapes;
    SGroupRangeList m_traversal;
    SGroupRangeList m_obstacle;
    SGroupRangeList m_particles;
    uint64_t m_grfCloth = 0;
    uint64_t m_agrfCloth2[2] = {0, 0};
    const int32_t *m_aidObject = nullptr; // link ids resolved through the object's owner
    int32_t m_cidObject = 0;
};
static_assert(sizeof(SWorldStateGroup) == 128);

// The definition of solid objects: the model, skeleton and collision they are built from and
// the optional components they carry, each present only when its pointer is set. Shared by
// every object of the definition; never written by them.
struct SSoData : SXoSolveData
{
    const SGroupRecord *m_agroup = nullptr; // the group table (object groups)
    int32_t m_cGroup = 0;
    const uint64_t *m_agrfGroupRemoved = nullptr; // (m_cGroup + 63) / 64 default removed-group words
    SGlobSetDef *m_pglobsetdef = nullptr;         // the model; activated with the definition
    const STextureSetDef *m_ptexsetdef = nullptr;
    const CModelSkeleton *m_pskeleton = nullptr; // null: no bones, no animation set
    const SPhysSetData *m_pphyssetdef = nullptr; // collision
    const STraversalDef *m_ptraversaldef = nullptr;
    const SSystemicDef *m_psystemicdef = nullptr;
    const SGroupMemberDef *m_pgroupmemberdef = nullptr;
    const SBreakTable *m_pbreaktable = nullptr; // null: not breakable
    const SPathObstacleDef *m_ppathobstacledef = nullptr; // used only while its count is positive
    const SParticleSetDef *m_pparticledef = nullptr;
    void *m_pvReserved = nullptr;
    const SPartMaterial *m_apartmat = nullptr; // materials given to parts at spawn
    int32_t m_cPartMat = 0;
    CMeshPart *m_apart = nullptr; // the model-part list: streamed mesh parts, in the pack's memory
    int32_t m_cPart = 0;
    const SWorldStateGroup *m_aworldstategroup = nullptr;
    int32_t m_cWorldStateGroup = 0;
    const CObjectDirectory *m_pdirDefinitions = nullptr; // its definition table: children it spawns by name

    // Load hooks. PostLoad sets up the model parts for the owning pack; Activate activates the
    // model and takes a geometry use of each of its globs; Deactivate gives both back and
    // releases the model parts' views.
    static void PostLoad(SLoadable *pload);
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};
