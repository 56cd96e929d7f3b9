#pragma once

#include "ne/math/vec.h"

#include <cstdint>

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

constexpr int kcRenderParamRow = 353;
constexpr int kiRenderParamWindDirection = 108; // blends by rotation

// One render-parameter value.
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

// The default of a row and whether it counts as set; bool and int defaults are held as floats.
struct SRenderParamDefault
{
    rpkind kind;
    bool fHasDefault;
    float afl[3];
};

// A full set of rows, of which an owner sets the ones it changes. So far the rows, their kind
// and default tables and the blending of one row into another.
class CRenderParamBlock
{
public:
    // Every row known with its kind, mode and default value, none set.
    CRenderParamBlock();

    // Loads the row's index, kind, blend mode and default value; set only when fKeepDefaults
    // and the row has a default.
    static void FillRowDefault(SRenderParamRow *prow, int iRow, bool fKeepDefaults);
    // Blends the accumulator row toward the layer row by weight w with the layer's mode. An
    // unset layer changes nothing; an unset accumulator becomes a copy of the layer.
    static void BlendRow(SRenderParamRow *pacc, const SRenderParamRow &rowLayer, float w);

    static const SRenderParamDefault s_adefault[kcRenderParamRow];

    SRenderParamRow m_arow[kcRenderParamRow];
    int32_t m_cRow = kcRenderParamRow;
};

// current + (target - current) t by mode: Step takes the target once t > 0; LerpMin and LerpMax
// never pass the current value downward or upward; unknown modes keep the current value.
float BlendParamFloat(float current, float target, float t, int mode);
// Whether the kind admits the mode; false when either is -1.
bool FMaskTableBit(int kind, int mode);

// The frame's render parameters, blended from the active parameter blocks. Main thread.
// Per frame, after the fill volumes.
void ResolveFrameRenderParams();
