#pragma once

#include "ne/math/bounds.h"
#include "ne/math/bsptree.h"
#include "ne/math/xform.h"

#include <cstddef>
#include <cstdint>

class CPhysSet;
struct SPhysHit;
struct SSweepParams;

// Shape kinds, bits 28..31 of the shape word. Kinds above 3 are tested as meshes.
enum physshapek : uint32_t
{
    PHYSSHAPEK_Mesh = 0,
    PHYSSHAPEK_Sphere = 1,
    PHYSSHAPEK_Ellipsoid = 2,
    PHYSSHAPEK_Terrain = 3,
};

// Surface material ids run below this; the fixed and per-face ids of shape data stay inside.
inline constexpr int kcSurfaceMaterial = 26;

struct SPhysVertex
{
    float x, y, z;
};
static_assert(sizeof(SPhysVertex) == 12);

// An edge-loop entry: a vertex and the word of the edge that ends here: the low 15 bits name
// the face across it, 0xffff ends a loop. Generated hulls set bit 15 only on each loop's first
// entry, which ends no edge.
struct SPhysLoopEntry
{
    uint16_t iVert;
    uint16_t wNeighbour;
};
static_assert(sizeof(SPhysLoopEntry) == 4);

inline constexpr uint16_t kwLoopEnd = 0xffff;
inline constexpr uint16_t kfLoopMark = 0x8000;
inline constexpr uint16_t kmaskLoopFace = 0x7fff;

struct SPhysShapeFace
{
    uint16_t iLoopFirst; // first edge-loop entry
    uint16_t wUnused;
    uint8_t bSurface; // non-zero: a usable surface for the callers that test it
    int8_t iMaterial;
};
static_assert(sizeof(SPhysShapeFace) == 6);

// Places a shape inside its bone's frame: rows x, y, z of a 3x3 matrix, then a translation.
struct SPhysLocalXform
{
    float aflRow[3][3];
    float aflTranslation[3];
};
static_assert(sizeof(SPhysLocalXform) == 48);

// One shape's data as it comes in a shape set definition, pointers resolved when its pack is
// linked. Checked once by FCheck when loaded; a refused record is treated as absent.
struct alignas(16) SPhysShapeData
{
    SVec4 sphere; // bounding sphere, radius in w; for a sphere shape the sphere itself
    uint16_t cVert;
    uint16_t cLoop;  // edge-loop entries
    uint16_t cPlane; // the mesh's BSP planes: its face planes first, its two sentinels last
    uint16_t cFace;  // faces, and the face planes
    const SPhysVertex *avert;
    const SPhysLoopEntry *aloop;
    const SVec4 *aplaneFace;
    const SPhysShapeFace *aface;
    SPhysBspNode *anodeBsp;
    const SVec4 *aplaneBsp;
    int16_t iBspRoot; // -1: no BSP
    uint16_t cBspNode;
    uint8_t abPad0[4];
    float aflBoxMin[3]; // local box, shape space
    float aflBoxMax[3];
    uint32_t grfCategory;
    uint32_t grfResponse; // 0x40: contacts are eligible for contact damage
    void **ppvPart;       // the slot holding the owner part of this shape
    uint8_t abUnread0[8];
    const SSweepParams *psweep; // null: no swept handling
    uint64_t key;               // all bits set: none
    uint8_t abUnread1[12];
    int32_t iDamagePart;    // -1: none
    int16_t iMaterialFixed; // -1: the material of each face
    int16_t iMatrix;        // which of the set's bone matrices carries the shape
    uint32_t grfShape;      // kind in bits 28..31, 0x1000 initially disabled, bone index in 0..11
    uint8_t abUnread2[8];

    static constexpr uint32_t s_fShapeDisabled = 0x1000;
    static constexpr uint32_t s_maskShapeBone = 0xfff;

    physshapek Kind() const { return physshapek(grfShape >> 28); }
    SAabb LocalBox() const;
    SPhysBspTree BspTree() const;
    // Entries [iFirst, iEnd) of face iFace's edge loop.
    void LoopRange(int iFace, int &iFirst, int &iEnd) const;
    SVec4 Vertex(int i) const { return {avert[i].x, avert[i].y, avert[i].z, 1.0f}; }

    // True when the record is sound; else false with a log line naming what is wrong.
    bool FCheck() const;

    // The frame in which a sphere or an ellipsoid is the unit sphere, times m.
    void GetLocalMatrix(const SXform &m, SXform &out) const;

    // Exact tests, under the world matrix m.
    int CastSegment(const SXform &m, const SVec4 &start, const SVec4 &end, int cHitMax, SPhysHit *aHit) const;
    int CastMeshSegment(const SXform &m, const SVec4 &start, const SVec4 &end, int cHitMax,
                        SPhysHit *aHit) const;
    int CastTerrainSegment(const SXform &m, const SVec4 &start, const SVec4 &end, int cHitMax,
                           SPhysHit *aHit) const;
    // In terrain space.
    int WalkTerrainSegment(const SVec4 &s, const SVec4 &e, int cHitMax, SPhysHit *aHit) const;
    int CastTerrainVertical(const SVec4 &s, const SVec4 &e, int cHitMax, SPhysHit *aHit) const;
    // One-hit test; the outputs get the entry of the hit, or the zeroed record's values.
    bool CastSegmentFirst(const SXform &m, const SVec4 &start, const SVec4 &end, float *pu, SVec4 *ppos,
                          SVec4 *pplane, int32_t *pindex) const;
    bool FContainsPoint(const SXform &m, const SVec4 &point) const;
    bool FContainsPointLocal(const SVec4 &point) const;
    bool FTouchesSphere(const SXform &m, const SSphere &sphere) const;
    // Distance from the surface, negative inside; terrain gives 0 and writes nothing.
    float GetClosestPoint(const SXform &m, const SVec4 &point, SVec4 *pposClosest, SVec4 *pnormal) const;
};
static_assert(sizeof(SPhysShapeData) == 176);
static_assert(offsetof(SPhysShapeData, avert) == 24 && offsetof(SPhysShapeData, aloop) == 32);
static_assert(offsetof(SPhysShapeData, aplaneBsp) == 64 && offsetof(SPhysShapeData, iBspRoot) == 72);
static_assert(offsetof(SPhysShapeData, aflBoxMin) == 80 && offsetof(SPhysShapeData, grfCategory) == 104);
static_assert(offsetof(SPhysShapeData, ppvPart) == 112 && offsetof(SPhysShapeData, psweep) == 128);
static_assert(offsetof(SPhysShapeData, key) == 136 && offsetof(SPhysShapeData, iDamagePart) == 156);
static_assert(offsetof(SPhysShapeData, iMaterialFixed) == 160 && offsetof(SPhysShapeData, grfShape) == 164);

// A list of shape data used directly, without shape records (volumes).
struct SPhysShapeList
{
    const SPhysShapeData *adata;
    int32_t cData;

    bool FTestSegmentAny(const SXform &m, const SVec4 &start, const SVec4 &end) const;
    // The entry with the smallest fraction (equal fractions keep the earlier); fraction
    // 3.4028235e38 and index -1 when none. True when the fraction is below 1.5.
    bool CastRay(const SXform &m, const SVec4 &start, const SVec4 &end, float *pu, SVec4 *ppos, SVec4 *pplane,
                 int32_t *pindex) const;
};

// A shape of a set: its data tied to one of the set's bone matrices and an optional local
// transform. Owned by its set; main thread.
struct SPhysShape
{
    const SPhysShapeData *pdata;
    const SPhysLocalXform *plocal; // null: the bone matrix unchanged
    CPhysSet *pset;
    const SXform *pmat; // current bone matrix; the previous one lies cMatrix matrices later
    uint8_t cMatrix;
    uint8_t fDisabled; // not part of the body
    uint8_t fActive;   // reported by broadphase queries
    int32_t idAttack;  // -1 until first needed

    // Zeroed, attack id -1, disabled from the data's shape word.
    void Init(const SPhysShapeData *pdataIn, const SPhysLocalXform *plocalIn, CPhysSet *psetIn,
              const SXform *pmatIn, uint8_t cMatrixIn);

    void GetWorldMatrix(SXform &out) const;
    void GetPrevWorldMatrix(SXform &out) const;
    void GetPredictedWorldMatrix(SXform &out, float dt) const;

    void GetWorldBox(SAabb &out) const;
    void GetBoxUnderMatrix(const SXform &f, SAabb &out) const;
    void GetWorldSphere(SSphere &out) const;
    // The bounding sphere's box under the current or previous matrix; a character's motion
    // shape adds its movement box and the margin.
    void GetSphereBox(bool fPrev, float margin, SAabb &out) const;

    int32_t GetAttackId();
    SVec4 GetSubShapePlane(int index) const;
    uint8_t GetSubShapeMaterial(int index) const;

    int CastSegment(const SVec4 &start, const SVec4 &end, int cHitMax, SPhysHit *aHit) const;
    bool FTestSegmentAny(const SVec4 &start, const SVec4 &end) const;
    bool CastSegmentFirst(const SVec4 &start, const SVec4 &end, float *pu, SVec4 *ppos, SVec4 *pplane,
                          int32_t *pindex) const;
};

// Composes a local transform with a bone matrix (world = local x bone).
void ComposeLocalXform(SXform &out, const SPhysLocalXform &local, const SXform &bone);

// The fixed material when there is one; else 0 for index -1, the terrain's material under the
// point for terrain, or face index's material.
int32_t GetShapeMaterial(const SPhysShape &shape, int index, const SVec4 &point);

// Which responses a pair of shapes calls for, from each one's category flags and response mask.
uint32_t PhysPairResponse(uint32_t grfCategory1, uint32_t grfResponse1, uint32_t grfCategory2,
                          uint32_t grfResponse2);
