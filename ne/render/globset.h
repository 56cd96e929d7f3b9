#pragma once

#include "ne/core/bitset.h"

#include <cstdint>
#include <vector>

class CGpuBuffer;
class CSo;
struct SGlob;
struct SShader;
struct STexmanStreamDesc;
struct SXform;

// Bits of a model instance's first flags byte.
constexpr uint8_t kfGlobSetSkip = 0x01;       // left out of views that skip such instances
constexpr uint8_t kfGlobSetAdmitOnly = 0x02;  // processed only by views that admit them
constexpr uint8_t kfGlobSetRenderable = 0x04; // required for any view
// Bits of the second flags byte.
constexpr uint8_t kfGlobSetComputeNear = 0x04;
constexpr uint8_t kfGlobSetLodWeights2 = 0x20; // the view's second LOD weight vector
// Bits of the third flags byte.
constexpr uint8_t kfGlobSetNoCrossFade = 0x02;
constexpr uint8_t kfGlobSetLodWeightsFlat = 0x04; // 0.05 on every axis

constexpr int kcVisProgramKind = 11;

// One visibility program of a model: a run of nodes in the model's visibility data, for one
// kind of view. The ranges its nodes name lie elsewhere in the same data.
struct SVisProgram
{
    uint32_t ib; // start within the model's visibility data
    uint32_t cb; // 0: none
};

// A part of a model as streaming sees it: the material it draws with, the group of that
// material's shader, and whether its mesh carries material parameters.
constexpr uint8_t kfGlobSetPartHidden = 0x01;
constexpr uint8_t kfGlobSetPartMaterialParams = 0x02;
struct SGlobSetPart
{
    const SShader *pshader = nullptr;
    uint8_t grf = 0;
    uint64_t hashShaderGroup = ~0ull;
};

// A parameter of a model definition's table: its name, the part it belongs to (-1 the whole
// model) and its kind. Kind 0 values are shader values of 36 bytes; the others one 64-bit word.
struct SModelParamDef
{
    uint64_t hashName = ~0ull;
    int32_t iPart = -1;
    int32_t kind = 0;
};
constexpr int kcbModelParamValue = 36;
inline int CbModelParamValue(int32_t kind)
{
    return kind == 0 ? kcbModelParamValue : 8;
}

// An instance's parameter: the definition's entry, its value and whether a write by name or part
// fixed it, so that writes to every parameter of a kind pass it by.
struct SModelParam
{
    SModelParamDef def;
    uint8_t abValue[kcbModelParamValue] = {};
    bool fOverridden = false;
};

// A part's material parameter block of an instance.
struct SGlobMaterialParams
{
    uint8_t abValue[kcbModelParamValue] = {};
    bool fOverridden = false;
};

// Bit of a model instance's parameter state: a parameter or material block changed.
constexpr uint8_t kfGlobSetParamsChanged = 0x20;

// What a model gives its instances: their transforms, a visibility program per kind, and its
// streaming description with the parts it was made from (null: not streamed).
struct SGlobSetModel
{
    const SXform *axform;
    int32_t cXform;
    const uint8_t *pbVis; // all programs and their ranges
    uint32_t cbVis;
    SVisProgram aprog[kcVisProgramKind];
    const STexmanStreamDesc *pstreamdesc = nullptr;
    const SGlobSetPart *apart = nullptr;
    int32_t cPart = 0;
    uint8_t grfStreamMesh = 0; // non-zero: whole-model instances measure their meshes
};

// One glob slot of a model definition, as the pack lays it out.
struct SGlobEntry
{
    uint16_t m_grfBone = 0;  // bit 0 hidden by default, bits 1-3 draw mode, bits 4-15 bone
    uint16_t m_iXform = 0;   // glob transform index
    uint16_t m_grfGlob = 0;  // bit 0 limited glob, bit 1 deformer offset by 255, bits 2-15 glob
    uint8_t m_bSeed = 0;     // added to the owner's seed
    uint8_t m_iDeformer = 0; // 255: none
};
static_assert(sizeof(SGlobEntry) == 8);

// Usage flags of the grime-settings buffers.
constexpr uint32_t kgrfGlobGrimeBuffer = 0x902;

// A model's grime and blood settings, with the geometry of the volume passes: 16-byte and 32-byte
// elements and the two buffers made from them while the model is active.
struct SGlobGrime
{
    uint8_t m_dx = 0; // volume texture size
    uint8_t m_dy = 0;
    uint8_t m_dz = 0;
    uint8_t m_bRemark = 0;
    const void *m_pv16 = nullptr;
    int32_t m_c16 = 0;
    const void *m_pv32 = nullptr;
    int32_t m_c32 = 0;
    CGpuBuffer *m_pbuf16 = nullptr; // owned while active
    CGpuBuffer *m_pbuf32 = nullptr;
};

// The shared definition a model instance is made from, embedded in the definitions that carry a
// model; its arrays lie in the pack. Main thread.
struct SGlobSetDef
{
    uint8_t m_kind = 0;         // 0: drawn only through hooks; 1 or 2: through the instance list
    uint32_t m_grfPassMask = 0; // render passes
    const STexmanStreamDesc *m_pstreamdesc = nullptr; // the model's streaming description, if any
    const SGlobEntry *m_aentry = nullptr;             // one per glob slot of every instance
    int32_t m_cEntry = 0;
    SGlob *const *m_apglob = nullptr; // the globs the entries index, shared between definitions
    int32_t m_cGlob = 0;
    const uint64_t *m_ahashTexture = nullptr; // the textures the model's materials name
    uint16_t *m_aitexTexture = nullptr;       // their texture records, 0 while the manager lacks one
    int32_t m_cTexture = 0;
    int32_t m_cTextureMissing = 0; // counted when the model is activated
    SGlobGrime *m_pgrime = nullptr;
    const SModelParamDef *m_aparamdef = nullptr; // the parameter table its instances copy
    int32_t m_cparamdef = 0;

    // Activating a model resolves its textures through the texture manager and makes the grime
    // buffers; deactivating frees those buffers.
    static void Activate(SGlobSetDef *pdef);
    static void Deactivate(SGlobSetDef *pdef);
    // Activation plus one geometry use of every glob; the release gives the uses back first.
    static void AddRefGeometry(SGlobSetDef *pdef);
    static void ReleaseGeometry(SGlobSetDef *pdef);
};

// Display bits a solid object keeps in its model instance.
constexpr uint8_t kfDisplayStreamPrivate = 0x01; // its streaming description is a private copy
constexpr uint8_t kfDisplayStreamRebuild = 0x02; // the private copy's part list is to be rebuilt
constexpr uint8_t kfDisplayStreamPriority = 0x04;
constexpr uint8_t kfDisplayStreamHoldMask = 0x18; // 2-bit counter
constexpr uint8_t kfDisplayStreamPriorityEff = 0x20;
constexpr uint8_t kfDisplayStreamHoldEff = 0x40;
constexpr uint8_t kfDisplayHighDetail = 0x80;
constexpr uint8_t kfDisplay2FullMeshDetail = 0x04;
constexpr uint8_t kfDisplay2WorldStateRefresh = 0x10; // the world state changed under an animated model
constexpr uint8_t kfRenderStateEffects = 0x02;
constexpr uint8_t kfRenderStateDirty = 0x04;
constexpr uint8_t kfRenderStateForcedHooks = 0x10;
constexpr uint8_t kfRenderStateFrozen = 0x20;

// Draw-flag bits of a model instance.
constexpr uint8_t kfGlobSetDrawVisible = 0x04;
constexpr uint8_t kfGlobSetDrawMotionVectors = 0x08; // writes motion vectors
constexpr uint8_t kfGlobSetDrawSmallOnScreen = 0x10;
constexpr uint8_t kfGlobSetDrawHasSkeleton = 0x80;

// Flag bits of a glob slot.
constexpr uint8_t kfGlobSlotHidden = 0x01;
constexpr uint8_t kfGlobSlotDrawModeA = 0x02; // modes 1 and 3
constexpr uint8_t kfGlobSlotDrawModeB = 0x04; // modes 2 and 3
constexpr uint8_t kfGlobSlotSecondPath = 0x08; // the material's effect asks for the second draw path
constexpr uint8_t kfGlobSlotGlobFlag = 0x10;   // the glob's flag 0x4000
constexpr uint8_t kfGlobSlotAlwaysHidden = 0x20;
constexpr uint8_t kbGlobSlotFadeFull = 64; // a fade byte of 1.0

// A drawable model instance held by a world object: what culling reads of it. The flags and
// the model belong to the main thread; the fade slots are written only by the main view's
// culling, one instance by one job.
class CGlobSet
{
public:
    // One glob of the definition as this instance draws it.
    struct SGlobSlot
    {
        const SGlob *pglob = nullptr;
        const SShader *pshader = nullptr; // the material in use, first the glob's own
        uint8_t grf = 0;                  // kfGlobSlot*
        uint8_t bSeed = 0;
        uint8_t bFade = kbGlobSlotFadeFull;
        uint8_t bSeed2 = 0;
        int16_t iwParamGroup = -1; // word offset of the slot's parameter group, -1 none
        int16_t iDeformer = -1;
        int16_t iXform = 0;
        int16_t iBone = 0;
    };

    // The instance of a solid object, made from its model definition; the spawn byte passes
    // through. Delete takes it back; null is ignored.
    static CGlobSet *Create(const SGlobSetDef *pdef, CSo *pso, uint8_t bSpawn);
    static void Delete(CGlobSet *pinst);

    // What its object tells it.
    void OnObjectAdded(bool fFlag) { m_fObjectAdded = fFlag; }
    void OnTransformChanged() { ++m_cTransformChanged; }
    void Refresh() { ++m_cRefresh; }
    // Draw submission through its object's render hooks (mode 0 or 2, or part by part); the
    // drawing itself joins with the passes.
    void Submit(void *pctx, int mode)
    {
        (void)pctx;
        (void)mode;
    }
    void SubmitParts(void *pctx) { (void)pctx; }
    // The globs (parts) of the model are addressed by index; a hidden glob is drawn by no
    // view. Every glob starts shown.
    void SetGlobsHidden(int iBegin, int iEnd, bool fHidden)
    {
        m_globsHidden.AssignRangeGrowing(iBegin, iEnd, fHidden);
    }
    bool FIsGlobHidden(int iGlob) const { return m_globsHidden.FIsSetChecked(iGlob); }
    // Gives one glob the shader as its material; a glob outside the instance or a null shader
    // changes nothing. Forcing belongs to the model library's shader locks, which the instance
    // keeps none of yet, so both forms set the glob.
    void SetGlobShader(int iGlob, const SShader *pshader, bool fForce);
    // The set of shown globs changed: what the instance asks the streamer for follows it.
    void RecomputeResourceRequests() { ++m_cResourceRecompute; }

    uint8_t m_bFlags = 0;
    uint8_t m_bFlags2 = 0;
    uint8_t m_bFlags3 = 0;
    uint8_t m_bFadeInitial = 0;
    float m_flPoseLevel = 1.0f; // a fading pose's level: 1 shown fully, 0 gone
    float m_distPoseDiagonal = 0; // the length of the pose bounds' diagonal; 0 until measured
    bool m_fHidden = false; // drawn by no view
    int32_t m_iXform = 0;   // the model's transform this instance is placed by
    const SGlobSetModel *m_pmodel = nullptr;
    uint32_t *m_aFadeSlot = nullptr; // low 24 bits: frame stamp; high byte: level 0 shown .. 126 hidden
    int32_t m_cFadeSlot = 0;
    const uint16_t *m_aLodOverride = nullptr;
    int32_t m_cLodOverride = 0;
    int32_t m_iList = -1; // index in the model-instance list, -1 when not listed

    // Its solid object's side.
    const SGlobSetDef *m_pdef = nullptr;
    CSo *m_pso = nullptr;
    uint8_t m_bSpawn = 0;
    int16_t m_cBone = -1; // -1: no skeleton
    int16_t m_iRenderJoint = -1; // the render joint's bone, -1 none
    bool m_fSkinned = false;
    void *m_pvCloth = nullptr;
    const SXform *m_axformBone = nullptr; // the bone buffer it draws from
    uint8_t m_bDisplay = 0;
    uint8_t m_bDisplay2 = 0; // bits 6-7: level-reference counter in steps of 64; bit 2 full mesh detail
    uint8_t m_bRenderState = 0;
    uint8_t m_kind = 0;
    bool m_fStreamAlways = false;
    bool m_fObjectAdded = false;
    int32_t m_iQueue = -1; // position of its streaming instance, -1 when it has none
    // The model's shared streaming description or a private copy; the copy's bounds and part
    // groups may each still be the model's.
    const STexmanStreamDesc *m_pstreamdesc = nullptr;
    int32_t m_iObjectList = -1; // position on the streaming manager's object list, -1 when absent
    uint8_t m_clsStreamUi = 1;  // a user-interface object's own streaming class
    uint32_t m_grfPassMask = 0;
    int32_t m_cTransformChanged = 0;
    int32_t m_cRefresh = 0;
    CBitSet m_globsHidden;
    int32_t m_cResourceRecompute = 0;
    std::vector<SModelParam> m_aparam;            // from the definition's table
    std::vector<SGlobMaterialParams> m_amatparam; // per model part, made on the first write
    uint8_t m_grfParams = 0;                      // kfGlobSetParamsChanged
    uint8_t m_grfDraw = kfGlobSetDrawVisible;     // kfGlobSetDraw*
    int16_t m_serial = 0;                         // creation order, from a global counter
    SGlobSlot *m_aslot = nullptr;                 // one per entry of the definition
    int32_t m_cSlot = 0;

    // Whether the instance's draws write motion vectors: never while small on screen; else
    // when it writes them itself. A slot whose deformer entry has a simulation record would
    // count too, but the instance keeps no deformer entries yet.
    bool FWantsVelocity(const SGlobSlot *pslot) const;
};
