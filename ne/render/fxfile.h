#pragma once

#include "ne/reflect/loadable.h"

#include <cstddef>
#include <cstdint>

class CFx;
class CDrawList;
class CGlobSet;

constexpr int32_t kcidFxFile = 705;

// The pack kind of the shader pack: only its effects are found by name.
constexpr int8_t kpackkShaders = 11;

// A pair of a technique's lists: the stage code (0 to 15) and an index into one of the
// effect's tables.
struct SFxPair
{
    uint8_t stage;
    uint8_t index;
};

// A standard constant a technique's shader reads (32 bytes).
struct SFxStdConstRecord
{
    uint64_t hash;
    uint8_t reg;
    uint8_t stage;
    uint8_t abUnused[22];
};
static_assert(sizeof(SFxStdConstRecord) == 32);

// One technique of an effect (248 bytes, in the shader pack, linked in place). Only the fields
// the engine reads are named.
struct STechniqueDesc
{
    uint64_t hashName; // 0: HashName of the technique's name
    uint8_t abUnused8[72];
    const uint8_t *pbInput; // 80: 6-byte vertex input records
    int32_t cInput;         // 88
    uint8_t abUnused92[4];
    uint8_t fOneSlotPerElement; // 96
    uint8_t abUnused97[39];
    const SFxPair *apairBlock; // 136
    int32_t cpairBlock;        // 144
    uint8_t abUnused148[4];
    const SFxPair *apairParam; // 152
    int32_t cpairParam;        // 160
    uint8_t abUnused164[4];
    const SFxPair *apairSampler; // 168
    int32_t cpairSampler;        // 176
    uint8_t abUnused180[4];
    const SFxPair *apairTexture; // 184
    int32_t cpairTexture;        // 192
    uint8_t abUnused196[4];
    const SFxStdConstRecord *astdconst; // 200
    int32_t cstdconst;                  // 208
    uint8_t abUnused212[4];
    const int32_t *aiFeature; // 216: feature bit numbers
    int32_t ciFeature;        // 224
    uint8_t abUnused228[4];
    int32_t cidFx; // 232: the class of the technique's CFx
    int32_t techk; // 236: what the technique draws, as its effect class reads it
    uint8_t grf;   // 240: bit 0 two-sided, bits 2 and 3 depth compare
    uint8_t fVariant; // 241: the technique variant flag
    uint8_t abUnused242[6];
};
static_assert(sizeof(STechniqueDesc) == 248);
static_assert(offsetof(STechniqueDesc, pbInput) == 80 && offsetof(STechniqueDesc, fOneSlotPerElement) == 96);
static_assert(offsetof(STechniqueDesc, apairBlock) == 136 && offsetof(STechniqueDesc, astdconst) == 200);
static_assert(offsetof(STechniqueDesc, cidFx) == 232 && offsetof(STechniqueDesc, grf) == 240);
static_assert(offsetof(STechniqueDesc, techk) == 236 && offsetof(STechniqueDesc, fVariant) == 241);

constexpr uint8_t kgrfTechTwoSided = 0x01;
constexpr uint8_t kgrfTechDepthCompareB = 0x04;
constexpr uint8_t kgrfTechDepthCompareA = 0x08;

// A parameter block of an effect: its constant-buffer slot and default values (32-bit words
// following the record).
struct SFxParamBlock
{
    uint64_t qwUnused;
    uint32_t slot; // 12: the material constant buffer
    int32_t cDefault;

    const uint32_t *PDefaults() const { return reinterpret_cast<const uint32_t *>(this + 1); }
};
static_assert(sizeof(SFxParamBlock) == 16);
constexpr uint32_t kslotMaterialConstants = 12;

struct SFxParam
{
    uint64_t hash;
    uint8_t bUnused;
    uint8_t iblock; // index into the effect's parameter blocks
    int16_t slot;   // register slot
    uint32_t dwExtra;
};
static_assert(sizeof(SFxParam) == 16);

struct SFxSampler
{
    uint64_t hash;
    uint32_t reg;
    uint8_t abDesc[16]; // the sampler description
    uint8_t abUnused[4];
};
static_assert(sizeof(SFxSampler) == 32 && offsetof(SFxSampler, abDesc) == 12);

struct SFxTextureSlot
{
    uint64_t hash;
    uint8_t bUnused;
    uint8_t reg;
    uint8_t abUnused[6];
};
static_assert(sizeof(SFxTextureSlot) == 16);

// The routine that adds the draw items of a model instance drawn with an effect: the draw list,
// the instance and the instance's draw record.
using PfnFxDraw = void (*)(CDrawList *pdrawlist, CGlobSet *pglobset, const void *pdraw);

// An effect file (data class 705): the techniques of one effect, one CFx per technique, and
// the parameter, texture and sampler tables they index. Stored in a pack and linked in place;
// the table words beside each table pointer hold that table's length, so a technique's index
// past it is skipped. Pack thread.
struct SFxFile : SLoadable
{
    static constexpr int s_cPass = 30;
    static constexpr uint8_t s_ipassNone = 255;

    int32_t m_cidInstance = -1; // 24: class of the effect's instance object
    uint8_t m_metak = 0;        // 28
    uint8_t m_abUnused29[3] = {};
    uint64_t m_hashName = ~0ull; // 32: HashName of the effect's name
    uint64_t m_qwUnused40 = 0;
    int32_t m_cMaterialTexture = 0; // 48
    int32_t m_cMaterialSampler = 0; // 52
    int32_t m_nUnused56 = 0;
    int32_t m_cThird = 0;     // 60: copied into every technique
    int32_t m_cAnimKind = 0;  // 64: material-animation kinds
    int32_t m_aanimk[8] = {}; // 68
    uint8_t m_abUnused100[20] = {};
    uint8_t m_aifxForPass[s_cPass]; // 120: technique by render pass; 255: none
    uint8_t m_cPass = 0;            // 150
    uint8_t m_bUnused151 = 0;
    const STechniqueDesc *m_atechdesc = nullptr; // 152
    int32_t m_ctechdesc = 0;                     // 160
    int32_t m_nUnused164 = 0;
    CFx **m_apfx = nullptr;                           // 168: built at link, owned
    int32_t m_cfx = 0;                                // 176
    int32_t m_fOwnsTechniques = 0;                    // 180: the list was built at link, the effect frees it
    const SFxParamBlock *const *m_appblock = nullptr; // 184
    int32_t m_cblock = 0;                             // 192
    int32_t m_nUnused196 = 0;
    const SFxParam *m_aparam = nullptr; // 200
    int32_t m_cparam = 0;               // 208
    int32_t m_nUnused212 = 0;
    const SFxSampler *m_asampler = nullptr; // 216
    int32_t m_csampler = 0;                 // 224
    int32_t m_nUnused228 = 0;
    const SFxTextureSlot *m_atexslot = nullptr; // 232
    int32_t m_ctexslot = 0;                     // 240
    int32_t m_nUnused244 = 0;
    const uint8_t *m_aitexslotOfMaterial = nullptr; // 248: one per material texture
    uint64_t m_qwUnused256 = 0;
    const uint8_t *m_aisamplerOfMaterial = nullptr; // 264: one per material sampler
    uint64_t m_qwUnused272 = 0;
    const int32_t *m_aglobparamk = nullptr; // 280: ascending, 0 to 10
    int32_t m_cglobparamk = 0;              // 288
    int32_t m_nUnused292 = 0;
    PfnFxDraw m_pfnDraw = nullptr; // 296

    SFxFile();
    // Frees the techniques the effect built, when it is destroyed still linked.
    ~SFxFile();

    // The link and unlink callbacks of class 705.
    static void OnFxFileLinked(SLoadable *pload);
    static void OnFxFileUnlinked(SLoadable *pload);

    // The first technique with the name hash, in technique order; null when none.
    CFx *PTechnique(uint64_t hash) const;
    // The first technique of the class or a class derived from it.
    CFx *PFxOfClass(int32_t cid) const;
    bool FHasTechniqueOfClass(int32_t cid) const { return PFxOfClass(cid) != nullptr; }
    // The effect object that draws in render pass ipass; null when the effect has none there
    // (and for a pass or a table entry outside the tables).
    CFx *PFxForPass(int ipass) const;
    bool FTechniquesHaveFeatureA() const;
    bool FTechniquesHaveFeatureSetB() const;
    // The scalar parameter of the first technique; 0 for an effect without one.
    float ScalarParam() const;
    // An object of the effect's instance class holding the effect; null without a class.
    void *PNewInstance() const;
};

// The character effects' routines that add an instance's draw items by their technique class.
void DrawHairItem(CDrawList *pdrawlist, CGlobSet *pglobset, const void *pdraw);
void DrawSubsurfaceItem(CDrawList *pdrawlist, CGlobSet *pglobset, const void *pdraw);
void DrawFurItem(CDrawList *pdrawlist, CGlobSet *pglobset, const void *pdraw);
void DrawSwordItem(CDrawList *pdrawlist, CGlobSet *pglobset, const void *pdraw);
