#pragma once

#include "ne/core/ary.h"
#include "ne/render/materialanim.h"

#include <cstdint>
#include <initializer_list>

struct SClassRecord;
struct SFxFile;
struct STechniqueDesc;
struct SFxParamBlock;
struct SItemRun;
struct SShader;
class CCommandContext;
class CConstBlockLayout;
class CRenderView;
class CView;
class CPipelineState;

// Bits of an effect's constant flags beyond the filler's bit 1 and the resolve's bit 2, read when
// items are added to draw lists.
constexpr uint8_t kgrfFxConstCameraRelative = 0x02; // items' matrices are relative to the view position
constexpr uint8_t kgrfFxConstExtraRecord = 0x04;    // items want an extra record
constexpr uint8_t kgrfFxConstProbeCell = 0x08;   // the item wants its light-probe cell
constexpr uint8_t kgrfFxConstProbeSample = 0x10; // the item wants a probe sample
constexpr uint8_t kgrfFxConstPrevFrame = 0x40;   // the draws write each item's previous-frame transform

// A material texture or sampler that a technique binds: its register, its stage code and the
// material's index of it.
struct SFxMaterialBinding
{
    uint8_t reg;
    uint8_t stage;
    uint16_t index;
};

// A shader register and the stage code it is read from.
struct SFxRegStage
{
    uint8_t reg;
    uint8_t stage;
};

// One input element of a technique's vertex layout, as the pipeline key takes it. Element word:
// semantic, semantic index, format, input slot (bytes 0 to 3). Offset word: byte offset in
// bits 0-29, per-instance data bit 30, step-rate bit 31.
struct SFxInputElement
{
    uint32_t element;
    uint32_t offset;
};

// One technique of an effect and the base of every effect class (class ids 1230..1351): the
// compiled shader variant for one pass kind, with where its engine constants, material
// parameters, textures and samplers sit and its entry of the global effect slot table. Made
// only by class id, when its effect file is linked. Built, resolved and released on the thread
// that links packs; the binding operations run on the thread recording a context and only
// read the technique.
class CFx
{
public:
    static constexpr int s_cSlotKind = 24;
    static constexpr int s_cSlotEntry = 4096;
    static constexpr int s_cStdConst = 19;
    static constexpr int s_cTextureBindingMax = 32;
    static constexpr int s_cSamplerBindingMax = 4;
    static constexpr int s_cFeatureBit = 440; // bits 440..447 of the mask are never set
    static constexpr uint32_t s_passkDefault = 34;

    // One slot kind of the global effect slot table. A used entry holds its technique's
    // address; a free one the index of the next free entry in its low word and 1 in its top
    // byte, which no address has. The head is -1 when every entry is used.
    struct SSlotKindTable
    {
        uint64_t aqw[s_cSlotEntry];
        int32_t iHead;
    };
    static SSlotKindTable s_aSlotTable[s_cSlotKind];

    CFx();
    CFx(const CFx &) = delete;
    CFx &operator=(const CFx &) = delete;
    virtual ~CFx();

    // Fills the feature mask, the standard constants, the material block and the engine
    // constant mask, then loads the pipeline states cached for the technique. Subclasses run it
    // and then find their own slots.
    virtual void ResolveParams();
    // Hands the pipeline states back and returns the slot-table entry, if held.
    virtual void ReleaseSlot();
    virtual void OnDrawItem(const SItemRun *prun, const void *pitem, uint32_t w);
    virtual bool FFlagA() const;
    virtual bool FAnimatesStream5() const;
    virtual bool FAnimatesStream7() const;
    virtual bool FAnimatesStream8() const;
    // Applies the technique's render-state overrides around DrawItems.
    virtual bool ApplyRenderState(SItemRun *prun);
    virtual bool DrawItems(SItemRun *prun);
    virtual const SClassRecord *PDescriptor() const;
    virtual int32_t ClassId() const;
    virtual bool FFlagB() const;

    // The pipeline-state and slot release and the freeing of both lists; the destructor runs it.
    void Destroy();

    // The register slot of the first material-constant parameter with the hash; -1 and false
    // when none.
    bool FindParamSlot(uint64_t hash, int16_t *pslot) const;
    bool FindParamEntry(uint64_t hash, int16_t *pslot, uint32_t *pdwExtra) const;
    void FindObjectParamSlots(int16_t aslot[5]) const;
    // The register of every texture-list pair whose slot has the hash, and the stage bits of
    // all of them; the mask is only ORed into.
    void FindTextureBinding(uint64_t hash, uint8_t *preg, uint8_t *pgrfStage) const;
    void FindTextureRegister(uint8_t stage, uint64_t hash, uint8_t *preg) const;
    void FindSamplerRegister(uint64_t hash, uint8_t *preg, uint8_t *pgrfStage, void *pvDesc) const;
    // The layout's bits of the technique's parameters that live in the layout's slot.
    uint32_t MaskOfParamsInList(const CConstBlockLayout *playout) const;
    void MaskOfObjectParams(uint32_t *pgrf) const;
    bool FIsOfClass(int32_t cid) const;
    bool FHasFeature(int bit) const;
    bool FHasAnyFeature(std::initializer_list<int> abit) const;
    // The material's packed data of the first animation entry of the kind, or null.
    const void *PMaterialAnimData(const SShader *pshader, int32_t kind) const;
    void SetPassKind(uint32_t passk) { m_passk = passk; }
    void SetInstancedDrawing(bool f) { m_fInstanced = f ? 1 : 0; }
    // The description's technique kind and variant flag; 0 without a description.
    int32_t TechniqueKind() const;
    bool FTechniqueVariant() const;
    void SetPrevFrameFlag() { m_grfConst |= kgrfFxConstPrevFrame; }
    bool FPrevFrameFlag() const { return (m_grfConst & kgrfFxConstPrevFrame) != 0; }

    // The vertex layout from the technique description's 6-byte input records.
    void BuildInputElements();

    // Makes the technique current on the context with its samplers and material defaults.
    void BindResources(CCommandContext *pctx) const;
    // Fills the context's view record with the view constants the technique reads and uploads
    // and binds it at slot 0 when it changed, or binds the last upload again when asked. Nothing
    // for a technique without engine constants; a null view writes nothing new.
    void UploadConstants(CCommandContext *pctx, const CView *pview) const;
    // Draws one run of equal sort keys: binds, uploads the view constants of the run's view and
    // applies the technique's state around its draw; answers what that answers.
    bool DrawItemRun(SItemRun *prun);

    SFxFile *m_pfxfile = nullptr;                // the owning effect, not owned
    const STechniqueDesc *m_ptechdesc = nullptr; // in the shader pack, not owned
    int32_t m_itech = -1;                        // index within the effect, -1 until placed
    uint8_t m_bStencilWriteMask = 0;
    uint8_t m_bStencilRef = 0;
    uint8_t m_fStencilOverride = 1;
    uint8_t m_fInstanced = 0;
    uint8_t m_probek = 0;    // the object classes: 1 the item wants its probe cell, 2 a probe sample
    uint8_t m_grfConst = 2;  // bit 1 to the engine-constant filler; see kgrfFxConst*
    float m_flScalar = 0.0f; // broadcast to the filler's vector
    int32_t m_islot = -1;    // entry of s_aSlotTable, -1 when none held
    SFxMaterialBinding m_atexbind[s_cTextureBindingMax] = {};
    uint32_t m_ctexbind = 0; // <= 32
    SFxMaterialBinding m_asampbind[s_cSamplerBindingMax] = {};
    uint32_t m_csampbind = 0; // <= 4
    int32_t m_cMaterialTexture = 0;
    int32_t m_cMaterialSampler = 0;
    int32_t m_cThird = 0;
    uint8_t m_aibInstanceParam[11] = {}; // word offset per globparamk kind
    SMaterialAnimBinding m_animbind;
    uint32_t m_grfEngineConst = 0;    // view-constant bits the technique reads
    uint8_t m_regSpareTexture = 0xFF; // spare slots the subclasses fill
    int16_t m_aslotSpare[2] = {-1, -1};
    uint8_t m_aregSpareTexture[2] = {0xFF, 0xFF};
    const SFxParamBlock *m_pblockMaterial = nullptr; // the block bound at slot 12, or null
    uint32_t m_grfStdConst = 0;                      // bit i: standard constant i found
    SFxRegStage m_astdconst[s_cStdConst] = {};
    uint64_t m_agrfFeature[7] = {};
    uint32_t m_passk = s_passkDefault;
    uint32_t m_slotk = ~0u; // -1 until the effect places the technique
    uint8_t m_fDepthCompareA = 0;
    uint8_t m_fDepthCompareB = 0;
    CAry<SFxInputElement> m_aryinput;
    int32_t m_islotNullVb = -1; // input slot of the null stream, -1 without one
    CAry<CPipelineState *> m_arypso;

private:
    void ReleaseSlotSteps();
};

// The fixed name hashes of the standard engine constants, by bit of the standard mask.
extern const uint64_t g_ahashFxStdConst[CFx::s_cStdConst];
// The slot kind of each pass kind 0..69.
extern const uint8_t g_aslotkOfPassk[70];
// The global LOD-bias override of sampled textures (1/256 units, 0 = off). Nothing sets it yet.
extern int32_t g_lodBiasOverride;

// Whether any of the object-shading feature bits is set in a technique's feature mask.
bool FAnyObjectFeature(const uint64_t agrfFeature[7]);
// The widths in words of the instance-parameter kinds 0..10.
extern const uint8_t g_acwGlobParam[11];

// Takes the head of the slot kind's free list for the technique; -1 when the kind is full or
// outside the table.
int32_t IFxSlotTake(uint32_t slotk, CFx *pfx);
// Chains every slot kind's entries into its free list in order.
void ResetFxSlotTable();

// The destroy function of every effect class: the object's deleting
// destructor. Null does nothing.
void DeleteFxObject(void *pv);
