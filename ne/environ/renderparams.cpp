#include "ne/environ/renderparams.h"

#include "ne/math/quat.h"

#include <cstring>

namespace {

// Bit n: mode n allowed, per kind.
constexpr uint32_t kamaskModeOfKind[] = {0xf, 0x1f, 0x1, 0x1, 0xf, 0xf};
constexpr rtweakblend kamodeDefaultOfKind[] = {RTWEAKBLEND_Lerp, RTWEAKBLEND_Lerp, RTWEAKBLEND_Step,
                                               RTWEAKBLEND_Step, RTWEAKBLEND_Lerp, RTWEAKBLEND_Lerp};

int32_t RoundHalfAway(float x)
{
    return x >= 0.0f ? int32_t(x + 0.5f) : int32_t(x - 0.5f);
}

// The accumulator's direction turned toward the layer's by the fraction t of the shortest
// rotation between them: a unit vector.
SVec4 SlerpDirection(const SVec4 &current, const SVec4 &target, float t)
{
    const SVec4 from = Normalize(WithW(current, 0.0f), g_vecXAxis);
    const SVec4 to = Normalize(WithW(target, 0.0f), g_vecXAxis);
    SQuat q, qPart;
    QuatBetweenVectors(q, from, to);
    QuatSlerp(qPart, g_quatIdentity, q, VecSplat(t));
    return QuatRotate(qPart, from);
}

} // namespace

float BlendParamFloat(float current, float target, float t, int mode)
{
    const float lerp = current + (target - current) * t;
    switch (mode) {
    case RTWEAKBLEND_Step:
        return t > 0.0f ? target : current;
    case RTWEAKBLEND_Lerp:
    case RTWEAKBLEND_Slerp:
        return lerp;
    case RTWEAKBLEND_LerpMin:
        return lerp < current ? lerp : current;
    case RTWEAKBLEND_LerpMax:
        return lerp > current ? lerp : current;
    default:
        return current;
    }
}

bool FMaskTableBit(int kind, int mode)
{
    if (kind < 0 || kind > RPKIND_Int || mode < 0 || mode > RTWEAKBLEND_Slerp)
        return false;
    return (kamaskModeOfKind[kind] >> mode) & 1;
}

CRenderParamBlock::CRenderParamBlock()
{
    for (int i = 0; i < kcRenderParamRow; ++i)
        FillRowDefault(&m_arow[i], i, false);
}

void CRenderParamBlock::FillRowDefault(SRenderParamRow *prow, int iRow, bool fKeepDefaults)
{
    if (iRow < 0 || iRow >= kcRenderParamRow)
        return;
    const SRenderParamDefault &def = s_adefault[iRow];
    prow->iRow = iRow;
    prow->kind = def.kind;
    prow->mode = iRow == kiRenderParamWindDirection ? RTWEAKBLEND_Slerp : kamodeDefaultOfKind[def.kind];
    switch (def.kind) {
    case RPKIND_Float:
        prow->value.fl = def.afl[0];
        break;
    case RPKIND_Int:
        prow->value.n = int32_t(def.afl[0]);
        break;
    case RPKIND_Bool:
        prow->value.f = def.afl[0] != 0.0f ? 1 : 0;
        break;
    case RPKIND_Oid:
        prow->value.oid = 0;
        break;
    default: // vector and colour: x, y, z with w = z
        prow->value.vec = {def.afl[0], def.afl[1], def.afl[2], def.afl[2]};
        break;
    }
    prow->fSet = fKeepDefaults && def.fHasDefault ? 1 : 0;
}

void CRenderParamBlock::BlendRow(SRenderParamRow *pacc, const SRenderParamRow &rowLayer, float w)
{
    if (!rowLayer.fSet)
        return;
    if (!pacc->fSet) {
        *pacc = rowLayer;
        return;
    }
    const int mode = rowLayer.mode;
    switch (pacc->kind) {
    case RPKIND_Float:
        pacc->value.fl = BlendParamFloat(pacc->value.fl, rowLayer.value.fl, w, mode);
        break;
    case RPKIND_Int:
        pacc->value.n =
            RoundHalfAway(BlendParamFloat(float(pacc->value.n), float(rowLayer.value.n), w, mode));
        break;
    case RPKIND_Vector:
    case RPKIND_Rgb:
        if (mode == RTWEAKBLEND_Slerp) {
            pacc->value.vec = SlerpDirection(pacc->value.vec, rowLayer.value.vec, w);
        } else {
            float *pfl = &pacc->value.vec.x;
            const float *pflLayer = &rowLayer.value.vec.x;
            for (int i = 0; i < 4; ++i)
                pfl[i] = BlendParamFloat(pfl[i], pflLayer[i], w, mode);
        }
        break;
    default: // bool and object ids step whatever the mode
        if (w > 0.0f)
            std::memcpy(pacc->value.ab, rowLayer.value.ab, sizeof(pacc->value.ab));
        break;
    }
    pacc->fSet = 1;
}

void ResolveFrameRenderParams()
{
    // No parameter block is active and no reader exists, so there is nothing to blend.
}
