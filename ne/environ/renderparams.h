#pragma once

#include "ne/math/vec.h"
#include "ne/object/objectswap.h"

#include <cstdint>

class CBasic;
class CLo;

// Kinds of render-parameter rows (the layout of a row's 16-byte value).
enum rpkind : int32_t
{
    RPKIND_Nil = -1,
    RPKIND_Float = 0,
    RPKIND_Vector = 1,
    RPKIND_Oid = 2, // a 64-bit object id; step only
    RPKIND_Bool = 3,
    RPKIND_Rgb = 4,
    RPKIND_Int = 5,
};

// How a row blends toward another.
enum rtweakblend : int32_t
{
    RTWEAKBLEND_Nil = -1,
    RTWEAKBLEND_Step = 0,
    RTWEAKBLEND_Lerp = 1,
    RTWEAKBLEND_LerpMin = 2, // never above the current value
    RTWEAKBLEND_LerpMax = 3, // never below the current value
    RTWEAKBLEND_Slerp = 4,   // spherical rotation of a unit direction
};

// A block's priority: higher values blend later and so win.
enum rtwkpri : int32_t
{
    RTWKPRI_Fill = 0,
    RTWKPRI_Weather = 1,
    RTWKPRI_WindHint = 2,
    RTWKPRI_FillPostWeather = 3,
    RTWKPRI_Interior = 4,
    RTWKPRI_HeroDeath = 5,
    RTWKPRI_CombatEffects = 6,
    RTWKPRI_DuelEffects = 7,
    RTWKPRI_NocturoWind = 8,
    RTWKPRI_PolycutDefault = 9,
    RTWKPRI_Polycut = 10,
    RTWKPRI_PhotoModeHallucination = 11,
    RTWKPRI_IblProbe = 12,
    RTWKPRI_WindHintGust = 13,
    RTWKPRI_GameMenu = 14,
    RTWKPRI_WorldMap = 15,
    RTWKPRI_Nocturo = 16,
    RTWKPRI_Highest = 17,
};

// Row indices (RTWK values), in row order.
enum rtwk : int32_t
{
#define RTWK_ROW(i, Name, Kind, fHasDefault, x, y, z, Group, grf) RTWK_##Name = i,
#include "ne/environ/data/renderparamrows.inc"
#undef RTWK_ROW
};

// Groups of rows, reset together.
enum rpgroup : int32_t
{
    RPGROUP_Artistic,
    RPGROUP_Bloom,
    RPGROUP_CloudBreaks,
    RPGROUP_Clouds,
    RPGROUP_DoF,
    RPGROUP_Drugs,
    RPGROUP_Exposure,
    RPGROUP_Lighting,
    RPGROUP_Other,
    RPGROUP_Radial,
    RPGROUP_ScreenFX,
    RPGROUP_Sky,
    RPGROUP_Tonemapping,
    RPGROUP_Volfog,
    RPGROUP_Water,
    RPGROUP_Wetness,
    RPGROUP_Wind,
    RPGROUP_Max,
};

constexpr int kcRenderParamRow = 353;
constexpr int kiRenderParamWindDirection = RTWK_WindDirection; // blends by rotation
constexpr int kcRenderParamBlockActiveMax = 32;
// Row flag of the override rows that whole-block set and clear operations leave alone.
constexpr uint32_t kgrfRenderParamRowOverride = 2;

// One render-parameter value; also the override-row record of definition data.
struct alignas(16) SRenderParamRow
{
    union {
        float fl;
        SVec4 vec;
        uint64_t oid;
        uint8_t f;
        int32_t n;
        uint8_t ab[16];
    } value = {};
    int32_t iRow = -1;
    int32_t kind = RPKIND_Nil;
    int32_t mode = RTWEAKBLEND_Nil;
    uint8_t fSet = 0;
    uint8_t abZero[3] = {};
};
static_assert(sizeof(SRenderParamRow) == 32);

// What the row table knows of a row; bool and int defaults are held as floats.
struct SRenderParamDefault
{
    rpkind kind;
    bool fHasDefault;
    float afl[3];
    rpgroup group;
    uint32_t grfRow; // kgrfRenderParamRow...
    const char *pszName;
};

class CRenderParamTrackList;

// A full set of rows of which an owner sets the ones it changes, with a priority and a blend
// weight. Embedded by value in its owner; in the active list exactly while its weight is
// above 0. Main thread.
class CRenderParamBlock
{
public:
    // Every row known with its kind, mode and default value, none set.
    CRenderParamBlock();
    ~CRenderParamBlock() { Destroy(); }
    CRenderParamBlock(const CRenderParamBlock &) = delete;
    CRenderParamBlock &operator=(const CRenderParamBlock &) = delete;

    // Leaves the active list, drops the owner and releases the tracked-object list. Safe to
    // call twice.
    void Destroy();
    // Above 0 the block is active; a rise from 0 stamps a new activation sequence.
    void SetWeight(float w);
    // Copies each override record over the row it names (outside 0..352: skipped). The kind
    // always comes from the row table; a mode the kind does not allow becomes the row's
    // default mode.
    void ApplyRows(const SRenderParamRow *arow, int cRow);
    // Refills the rows of a group (-1: every row) with their defaults; set only when
    // fKeepDefaults and the row has a default.
    void ResetRows(int group, bool fKeepDefaults);
    // Sets or clears the set flag of every row but the override rows.
    void SetAllRowsSet(bool fSet);
    // The object whose screen position feeds the radial-effect centres (null: none).
    void SetOwner(CLo *plo, int iBone);
    // Takes a reference on the list (null: none) and releases the previous one.
    void SetTrackList(CRenderParamTrackList *ptracklist);
    // Writes the owner's screen position into the three radial-centre rows.
    void SetOwnerScreenRows();

    // Loads the row's index, kind, blend mode and default value; set only when fKeepDefaults
    // and the row has a default.
    static void FillRowDefault(SRenderParamRow *prow, int iRow, bool fKeepDefaults);
    // Blends the accumulator row toward the layer row by weight w with the layer's mode. An
    // unset layer changes nothing; an unset accumulator becomes a copy of the layer.
    static void BlendRow(SRenderParamRow *pacc, const SRenderParamRow &rowLayer, float w);

    static const SRenderParamDefault s_adefault[kcRenderParamRow];
    static const char *const s_apszGroup[RPGROUP_Max];

    SRenderParamRow m_arow[kcRenderParamRow];
    int32_t m_cRow = kcRenderParamRow;
    int32_t m_rtwkpri = RTWKPRI_Fill;
    float m_w = 0.0f;
    int32_t m_nActivation = 0;                     // stamped when the weight rises above 0
    CRenderParamTrackList *m_ptracklist = nullptr; // one reference, or null
    CBasic *m_pbasicOwner = nullptr;               // tracked reference, or null
    int32_t m_iBoneOwner = -1;                     // palette bone with the owner
};

// Objects whose depth in front of the view drives a block's DofFocusDepth row. Counted; the
// objects are tracked references, and a swapped object is followed. Main thread.
class CRenderParamTrackList : public CObjectSwapListener
{
public:
    static constexpr uint32_t s_tagLive = 0xbedfad96;

    struct SEntry
    {
        CBasic *pbasic = nullptr; // tracked reference; null once the object died
        int32_t iBone = -1;
    };

    CRenderParamTrackList(CRenderParamBlock *pblockTarget, const SEntry *aentry, int cEntry);
    CRenderParamTrackList(CRenderParamBlock *pblockTarget, CLo *plo0, int iBone0, CLo *plo1, int iBone1);
    CRenderParamTrackList(CRenderParamBlock *pblockTarget, CLo *plo, int iBone);
    ~CRenderParamTrackList() override;

    void AddRef() { ++m_cRef; }
    // At zero the live tag is cleared and the list destroyed.
    void Release();
    void OnObjectSwap(CBasic *pbasicOld, CBasic *pbasicNew) override;

    int32_t m_cRef = 0;
    uint32_t m_tag = s_tagLive;
    CRenderParamBlock *m_pblockTarget;
    SEntry *m_aentry = nullptr; // fixed at construction, so registrations never move
    int32_t m_cEntry = 0;
};

// The render-parameter state: the active blocks and the frame block. Main thread.
struct SRenderParamState
{
    uint8_t ENABLE_DYNAMIC_TOD = 0; // script property
    CRenderParamBlock *apblockActive[kcRenderParamBlockActiveMax] = {};
    int32_t cActive = 0;
    CRenderParamBlock blockFrame; // rewritten by every resolve
};

extern SRenderParamState g_renderParams;
// The next activation sequence number; starts at 0.
extern int32_t g_nRenderParamActivation;

// current + (target - current) t by mode: Step takes the target once t > 0; LerpMin and LerpMax
// never pass the current value downward or upward; unknown modes keep the current value.
float BlendParamFloat(float current, float target, float t, int mode);
// Whether the kind admits the mode; false when either is -1.
bool FMaskTableBit(int kind, int mode);

// The frame's render parameters, blended from the defaults and the active parameter blocks
// into g_renderParams.blockFrame. Main thread; per frame, after the fill volumes.
void ResolveFrameRenderParams();
// The frame's screen overlay colour, premultiplied then divided by its opacity: (r, g, b, a).
SVec4 ComputeFrameOverlayColor();
